// The agent window's procedure, apart from the Windows entry point.
#pragma once

#include <cstdint>

#include "Plat.h"
#include "uAgent.h"

// Whether a refused hotkey is told in a balloon: only one the user chose. Win+T, the default, is Explorer's on
// every Windows from 7 on, also when the dialog wrote it into the file; the dialog asks and shows what is held.
constexpr bool HotkeyToldWhenRefused(bool named, std::uint32_t modifiers, std::uint32_t key) {
    return named && !(modifiers == kModWin && key == 'T');
}
// Where the first start's balloon is remembered: per user, since the agent writes nothing beside itself.
inline constexpr const char* kUserKey = "Software\\Mailperch";
inline constexpr const char* kFirstStartValue = "FirstStartShown";
// How often the check timer looks whether MPerch.ini changed (one attribute read, no handle).
inline constexpr std::uint32_t kSettingsLookMs = 2000;

// The agent window's procedure: decodes each message and hands it to the handler for that event.
std::intptr_t AgentWindowProc(TAgent& agent, plat::Window window, std::uint32_t msg, std::uintptr_t wParam,
                              std::intptr_t lParam);
