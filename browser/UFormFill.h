#pragma once

#include "store/UGeneral.h"

#include <QList>
#include <QString>
#include <QStringList>

// The values one Fill writes, taken from the selected project.
struct TFillValues
{
    QString FullName;
    QString FirstName;
    QString LastName;
    QString Username;
    QString Password;
    QString Address;
    QString City;
    QString State;
    QString Zip;
    QString FirstTitle;
    QString MainURL;
    QString RecpURL;
    QString FirstDescription;
    QString FirstKeywords;
    QString Email;

    static TFillValues FromProject(const TDProject& project);
};

// One value to write into every form element bearing exactly this name.
struct TFieldAssignment
{
    QString FieldName;
    QString Value;

    bool operator==(const TFieldAssignment&) const = default;
};

// The first line of a multi-line field stored with "$$" for each line break.
QString FirstLine(const QString& multiline);

// The line that lists one form element: six labelled parts joined by " ; ".
QString ElementLine(const QString& name, const QString& id, const QString& tagName, const QString& toString,
                    const QString& innerText, const QString& innerHTML);

// The field names read out of the element lines, in their order; page text holding the label "Name :"
// inside an element's other values yields extra names.
QStringList ExtractFieldCandidates(const QStringList& elementLines);

// The rows (counted from 1) of the field name rules that hold for a name.
QList<int> MatchingFieldNameRules(const QString& candidate);

// Every write of one Fill in order: for each candidate, one per matching rule row, later rows winning.
QList<TFieldAssignment> PlanFieldAssignments(const QStringList& candidates, const TFillValues& values);
