/*
 * Fills the two shared file-type records and builds texts from them; before Register has run, both
 * texts hold empty names.
 */
#include "app/FileTypes1.h"

#include <QStringList>

namespace FileTypes1 {

void Register()
{
    pQ9Config = {QStringLiteral("Q9 Configuration File"), QStringLiteral("Q9Config"),
                 QStringLiteral("ttxt"), QStringLiteral("Q9U1"), QString(), true, QString()};
    pWindowsQ9Config = {QStringLiteral("Windows Q9 Config File"), QStringLiteral("Q9Config"),
                        QStringLiteral("????"), QStringLiteral("Q9U1"), QString(), true, QString()};
}

QString All()
{
    return pQ9Config.name + u';' + pWindowsQ9Config.name + u';';
}

QString DialogFilter()
{
    // Gives "Q9 Configuration File (*.Q9Config);;Windows Q9 Config File (*.Q9Config)", with ";;"
    // as Qt's separator between filters.
    QStringList filters;
    for (const FileType* type : {&pQ9Config, &pWindowsQ9Config})
        filters << QStringLiteral("%1 (*.%2)").arg(type->name, type->extension);
    return filters.join(QStringLiteral(";;"));
}

}
