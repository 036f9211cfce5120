#pragma once

#include "news/ui/TNewsCommands.h"
#include "support/EventWait.h"

// Waits until the news command started last, and what it goes on to (the notice's update check, a dialog it
// opens), has ended. The command itself returns while its request is under way.
[[nodiscard]] inline bool FinishNews(TNewsCommands* news, int timeoutMs = 60000)
{
    return WaitUntil([news] { return !news->Busy(); }, timeoutMs);
}
