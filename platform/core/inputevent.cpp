#include "platform/core/inputevent.h"

namespace platform
{
namespace
{
std::optional<uint64_t> current;
}

std::optional<uint64_t> currentEventModifiers()
{
    return current;
}

CurrentEventScope::CurrentEventScope(uint64_t modifiers) : outer(current)
{
    current = modifiers;
}

CurrentEventScope::~CurrentEventScope()
{
    current = outer;
}
}
