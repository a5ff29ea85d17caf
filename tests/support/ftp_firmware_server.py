#!/usr/bin/python3
"""A small anonymous, read-only FTP server for the download tests.

It serves ROOT on 127.0.0.1 at a port the kernel chooses and prints
"PORT <n>" once it listens. Every control connection is printed as
"CONNECT", every RETR and NLST as "RETR <path>" / "NLST <path>", so a test
can tell what was asked for.
Its 150 reply carries the file's name and size the way common servers word it.
"""

import argparse
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="folder served as /")
    parser.add_argument("--cut-after", type=int, default=-1,
                        help="drop every connection after this many bytes of a file")
    parser.add_argument("--stall-after", type=int, default=-1,
                        help="stop sending after this many bytes of a file, keeping the connection")
    parser.add_argument("--throttle", type=int, default=0,
                        help="send file data at about this many bytes per second")
    parser.add_argument("--listing-delay", type=float, default=0,
                        help="seconds to wait before answering NLST, as a distant server may")
    parser.add_argument("--extra-name", action="append", default=[],
                        help="a name added to every name list (no such file needs to exist)")
    parser.add_argument("--listing-filler", type=int, default=0,
                        help="names of no file added to every name list until it holds this many "
                             "bytes, counted without the carriage returns that curl drops")
    args = parser.parse_args()

    throttle_chunk = 2048

    class FirmwareDTP(DTPHandler):
        def send(self, data):
            if self.file_obj is None:
                return super().send(data)
            if args.throttle > 0:
                # The server serves one client: a pause here is a slow line.
                data = data[:throttle_chunk]
                time.sleep(len(data) / args.throttle)
            limit = max(args.cut_after, args.stall_after)
            if limit < 0:
                return super().send(data)
            left = limit - self.tot_bytes_sent
            if left <= 0:
                if args.stall_after >= 0:
                    # Keeps both connections open and silent.
                    time.sleep(3600)
                self.cmd_channel.close()
                return 0
            return super().send(data[:left])

    class FirmwareHandler(FTPHandler):
        dtp_handler = FirmwareDTP
        use_sendfile = False
        _retr_reply = None

        def respond(self, resp, logfun=None):
            if self._retr_reply and (resp.startswith("125 ") or resp.startswith("150 ")):
                resp, self._retr_reply = self._retr_reply, None
            return super().respond(resp)

        def on_connect(self):
            say("CONNECT")

        def ftp_RETR(self, file):
            say("RETR " + self.fs.fs2ftp(file))
            if self.fs.isfile(file):
                self._retr_reply = "150 Opening BINARY mode data connection for %s (%d bytes)." % (
                    os.path.basename(file), self.fs.getsize(file))
            return super().ftp_RETR(file)

        def ftp_NLST(self, path):
            say("NLST " + self.fs.fs2ftp(path))
            time.sleep(args.listing_delay)
            if not (args.extra_name or args.listing_filler) or not self.fs.isdir(path):
                return super().ftp_NLST(path)
            names = sorted(list(self.fs.listdir(path)) + args.extra_name)
            listing = ("\r\n".join(names) + "\r\n").encode("utf8")
            filler = []
            size = len(listing.replace(b"\r", b""))
            while size < args.listing_filler:
                filler.append(b"filler%08d.txt\r\n" % len(filler))
                size += len(filler[-1]) - 1
            self.push_dtp_data(listing + b"".join(filler), cmd="NLST")
            return path

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(os.path.abspath(args.root), perm="elr")
    FirmwareHandler.authorizer = authorizer
    FirmwareHandler.banner = "Firmware test server ready."

    server = FTPServer(("127.0.0.1", 0), FirmwareHandler)
    say("PORT %d" % server.socket.getsockname()[1])
    server.serve_forever()


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    main()
