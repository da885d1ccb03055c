#ifndef plib_psettingstable_h_included
#define plib_psettingstable_h_included

#include <cstddef>

#include "plib/pstring.h"

// A named setting: its name, its default and whether a value may be set (none: any value).
struct PSettingRow
{
    const char* name;
    const char* defaultValue;
    bool (*accepts)(const char* value) = nullptr;

    // An accept check: 1 to 19 decimal digits, above 0.
    static bool isPositiveNumber(const char* value);
    // The row of the name, compared ignoring letter case; -1 for none.
    static int indexOf(const PSettingRow* rows, size_t count, const char* name);
};

// The values of a table of named settings: each row's default until a value is set. Constant-
// initialised, so that it answers during static initialisation. Set values at start-up, before any
// thread reads one; not locked.
template <size_t N>
class PSettingsTable
{
public:
    constexpr explicit PSettingsTable(const PSettingRow (&rows_)[N]) : rows(rows_) {}

    // False for an unknown name, a null value or a value the row does not accept (the old value stays).
    bool set(const char* name, const char* value)
    {
        const int i = PSettingRow::indexOf(rows, N, name);
        if (i < 0 || !value || (rows[i].accepts && !rows[i].accepts(value)))
            return false;
        values[i].assign(value);
        valuesSet[i] = true;
        return true;
    }
    // The current value; null for an unknown name.
    const char* get(const char* name) const
    {
        const int i = PSettingRow::indexOf(rows, N, name);
        return i < 0 ? nullptr : value(i);
    }
    // The current value of the row at the index.
    const char* value(size_t index) const
    {
        return valuesSet[index] ? values[index].c_str() : rows[index].defaultValue;
    }
    void reset()
    {
        for (size_t i = 0; i < N; ++i) {
            values[i].clear();
            valuesSet[i] = false;
        }
    }

private:
    const PSettingRow* rows;
    PString values[N];
    bool valuesSet[N] = {};
};

#endif
