#pragma once
// Hands the update's progress (0 to 100) to the page, as the dialog's
// observer hands it to the dialog: the page calls Module.onProgress.
#include "logic/observer.h"

class CPageObserver : public IObserver {
public:
    void OnStart() override {}
    void OnProgress(int percent) override;
    void OnFinish(int) override {}
};
