// Takes the place of the shell's taskbar window ("Shell_TrayWnd"), which the icon calls reach as WM_COPYDATA,
// on a thread of its own, so a test can send the agent messages while such a call is in progress.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "StandIn.h"

namespace wintest {

class TaskbarWindow {
public:
    // Each WM_COPYDATA's answer.
    using OnCopyData = std::function<LRESULT(const COPYDATASTRUCT&)>;

    explicit TaskbarWindow(OnCopyData onCopyData) : onCopyData_(std::move(onCopyData)) {
        thread_ = std::thread([this] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "Shell_TrayWnd";
            RegisterClassA(&wc);
            window_ = CreateWindowExA(0, "Shell_TrayWnd", nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      wc.hInstance, nullptr);
            SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            ready_ = true;
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
            UnregisterClassA("Shell_TrayWnd", wc.hInstance);
        });
        WaitFor([this] { return ready_.load(); });
    }
    ~TaskbarWindow() {
        PostMessageA(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    TaskbarWindow(const TaskbarWindow&) = delete;
    TaskbarWindow& operator=(const TaskbarWindow&) = delete;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<TaskbarWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (msg == WM_COPYDATA && self) return self->onCopyData_(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        if (msg == WM_DESTROY) PostQuitMessage(0);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }

    OnCopyData onCopyData_;
    std::thread thread_;
    HWND window_ = nullptr;
    std::atomic<bool> ready_{false};
};

}  // namespace wintest
