#ifndef platform_core_inputevent_h_included
#define platform_core_inputevent_h_included

#include <cstdint>
#include <optional>

namespace platform
{
// AppKit's modifier flag bits, as the input events carry them.
constexpr uint64_t modifierShift = 1u << 17;
constexpr uint64_t modifierControl = 1u << 18;
constexpr uint64_t modifierOption = 1u << 19;
constexpr uint64_t modifierCommand = 1u << 20;

// The modifier flags of the input event being handled on the main thread; none outside one.
std::optional<uint64_t> currentEventModifiers();

// Marks an input event as the current one while it lives (the event dispatch makes one around
// each event's handling); nested scopes restore the outer event. Main thread only.
class CurrentEventScope
{
public:
    explicit CurrentEventScope(uint64_t modifiers);
    ~CurrentEventScope();
    CurrentEventScope(const CurrentEventScope&) = delete;
    CurrentEventScope& operator=(const CurrentEventScope&) = delete;

private:
    std::optional<uint64_t> outer;
};
}

#endif
