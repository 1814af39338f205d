#include "progress_display.h"

#include <string>

#include "translation.h"

namespace {

constexpr int kBarWidth = 40;

int Clamp(int percent) { return percent < 0 ? 0 : percent > 100 ? 100 : percent; }

}  // namespace

void CProgressDisplay::OnStart() { OnProgress(0); }

void CProgressDisplay::OnProgress(int percent) {
    percent = Clamp(percent);
    if (m_onTerminal)
        DrawBar(percent);
    else
        std::fprintf(m_out, Tr("Progress: %d%%\n"), percent);
    std::fflush(m_out);
}

void CProgressDisplay::DrawBar(int percent) {
    const int filled = percent * kBarWidth / 100;
    const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
    std::fprintf(m_out, "\r[%s] %3d%%", bar.c_str(), percent);
    m_barOpen = true;
}

void CProgressDisplay::OnFinish(int) {
    if (m_barOpen) std::fputc('\n', m_out);
    m_barOpen = false;
    std::fflush(m_out);
}
