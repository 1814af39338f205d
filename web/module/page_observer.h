#pragma once
// Hands the update's progress (0 to 100) to the page, as the dialog's
// observer hands it to the dialog: the page calls Module.onProgress.
#include "logic/observer.h"

class CPageObserver : public IObserver {
public:
    void OnStart() override {}
    void OnProgress(int percent) override;
    void OnFinish(int) override {}

    // The logic reports 100 once the printer has answered the last full
    // chunk: only the short last data packet is left to write.
    bool ReachedFullProgress() const { return m_lastPercent >= 100; }

private:
    int m_lastPercent = 0;
};
