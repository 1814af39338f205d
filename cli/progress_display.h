#pragma once
// The transfer's progress: a bar redrawn in place on a terminal, one plain
// line per step otherwise (a log or a pipe).
#include <cstdio>

#include "logic/observer.h"

class CProgressDisplay : public IObserver {
public:
    CProgressDisplay(std::FILE* out, bool onTerminal) : m_out(out), m_onTerminal(onTerminal) {}

    void OnStart() override;                 // shows 0 %
    void OnProgress(int percent) override;   // 0 to 100
    void OnFinish(int result) override;      // ends the bar's line

private:
    void DrawBar(int percent);

    std::FILE* m_out;
    bool m_onTerminal;
    bool m_barOpen = false;
};
