#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

// Reads a CSV file with Python's csv module, a reader written by other hands than ours. Empty when python3 is
// missing (the caller skips) or the module refuses the file (then Error says why).
struct TPythonCsv
{
    static QString Python() { return QStandardPaths::findExecutable(QStringLiteral("python3")); }

    QList<QStringList> Rows;
    QString Error;

    explicit TPythonCsv(const QString& path)
    {
        static const QString script =
            QStringLiteral("import csv, json, sys\n"
                           "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                           "    rows = list(csv.reader(f, strict=True))\n"
                           "sys.stdout.write(json.dumps(rows))\n");
        QProcess python;
        python.start(Python(), {QStringLiteral("-c"), script, path});
        if (!python.waitForFinished(30000) || python.exitCode() != 0) {
            Error = QString::fromUtf8(python.readAllStandardError()) + python.errorString();
            return;
        }
        for (const QJsonValue row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
            QStringList fields;
            for (const QJsonValue field : row.toArray())
                fields.append(field.toString());
            Rows.append(fields);
        }
    }
};
