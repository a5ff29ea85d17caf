#include "ui/Pictures.h"

#include <QImage>

// The pictures live in a static library, whose resource initialiser the
// linker would otherwise leave out. Q_INIT_RESOURCE must be used outside
// any namespace.
static QImage loadResource(const QString& path)
{
    Q_INIT_RESOURCE(resources);
    return QImage(path);
}

namespace Pictures {

const QImage& sample()
{
    static const QImage picture = loadResource(QStringLiteral(":/sample.png"));
    return picture;
}

const QImage& icon48()
{
    static const QImage picture = loadResource(QStringLiteral(":/icon48.png"));
    return picture;
}

const QImage& bookblue()
{
    static const QImage picture = loadResource(QStringLiteral(":/bookblue.png"));
    return picture;
}

const QImage& bookblueopen()
{
    static const QImage picture = loadResource(QStringLiteral(":/bookblueopen.png"));
    return picture;
}

const QImage& docwhite()
{
    static const QImage picture = loadResource(QStringLiteral(":/docwhite.png"));
    return picture;
}

}
