#pragma once

#include "news/USiteCheck.h"

#include <QDialog>
#include <memory>
#include <utility>
#include <vector>

class TDDirectories;

namespace Ui {
class TfrmCheck;
}

// Checks the addresses of all directories, of the ones the filter shows, or of the selected one, in the
// background, a number at a time, with a progress bar; Cancel stops the check. The answers so far are kept
// either way (Results), for the caller to store and show.
class TfrmCheck : public QDialog
{
    Q_OBJECT

public:
    // Records by store position: the ones the list shows now, and the selected one (-1 for none).
    TfrmCheck(const TDDirectories& directories, std::vector<int> listed, int selected,
              const TSiteCheckLimits& limits, QWidget* parent = nullptr);
    ~TfrmCheck() override;

    bool Checking() const;
    // Each record checked (store position) with its answer, in the order the answers came.
    const std::vector<std::pair<int, TSiteCheckAnswer>>& Results() const { return FResults; }

    void reject() override;

private:
    void StartCheck();
    void ShowProgress();

    std::unique_ptr<Ui::TfrmCheck> ui;
    const TDDirectories& FDirectories;
    std::vector<int> FListed;
    int FSelected;
    TSiteCheckLimits FLimits;
    std::vector<int> FChecking;
    std::unique_ptr<TSiteChecker> FChecker;
    std::vector<std::pair<int, TSiteCheckAnswer>> FResults;
};
