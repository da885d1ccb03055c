#ifndef gui_modalstateguard_h_included
#define gui_modalstateguard_h_included

#include <cstdint>

// Counts the nested modal states of the application: while a guard built active lives, the count
// is one higher and the application module has been told that a modal state is active. Needs the
// application module when active. Main thread only.
class ModalStateGuard
{
public:
    explicit ModalStateGuard(bool active);
    ~ModalStateGuard();
    ModalStateGuard(const ModalStateGuard&) = delete;
    ModalStateGuard& operator=(const ModalStateGuard&) = delete;

    // The process-wide count of active guards.
    static int32_t activeCount();

private:
    const bool active;
};

#endif
