#pragma once

#include "store/UGeneral.h"
#include "store/UMessages.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TFieldMemo;

// The project editor: adds a project to the store or rewrites one in place.
class TfrmProject : public QDialog
{
    Q_OBJECT

public:
    TfrmProject(TDProjects& projects, TMessageDialog& messages, QWidget* parent = nullptr);

    // -1 adds a project; 0 or more is the store position of the project being edited.
    int EditIndex = -1;

    void FormCreate();
    void LoadProjectIntoControls();
    void bsSkinButton1Click();
    void StoreNewProject();
    void StoreEditedProject();

    QLineEdit* edtProjName = nullptr;
    QTabWidget* bsSkinPageControl1 = nullptr;
    QWidget* bsSkinTabSheet1 = nullptr;
    QWidget* bsSkinTabSheet2 = nullptr;
    QLineEdit* edtFirstName = nullptr;
    QLineEdit* edtLastName = nullptr;
    QLineEdit* edtEmail = nullptr;
    QLineEdit* edtUsername = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLineEdit* edtAddress = nullptr;
    QLineEdit* edtCity = nullptr;
    QLineEdit* edtState = nullptr;
    QLineEdit* edtZip = nullptr;
    QLineEdit* edtMainURL = nullptr;
    QLineEdit* edtRecpURL = nullptr;
    TFieldMemo* memTitles = nullptr;
    TFieldMemo* memDescription = nullptr;
    TFieldMemo* memKeywords = nullptr;
    QPushButton* bsSkinButton1 = nullptr;
    QPushButton* bsSkinButton2 = nullptr;

public slots:
    void reject() override;

private:
    QWidget* BuildPersonalPage();
    QWidget* BuildWebsitePage();
    void ControlsIntoProject(TDProject& project) const;

    TDProjects& FProjects;
    TMessageDialog& FMessages;
    // The record as Ok stores it, its password sealed.
    TDProject FStored;
};
