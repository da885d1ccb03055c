#ifndef gui_i18n_i18n_keyhash_h_included
#define gui_i18n_i18n_keyhash_h_included

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "plib/ppmsg.h"

// A hash index over the rows of a key table, so that a key is found with one hash and, almost
// always, one comparison instead of a search through the sorted rows. The rows are borrowed: they
// must outlive the index and stay unchanged. A name that appears twice finds its first row.
class I18nKeyHash
{
public:
    I18nKeyHash() = default;
    explicit I18nKeyHash(std::span<const PMsgKey> rows);

    std::span<const PMsgKey> rows() const { return keys; }
    // The id of the row named by the length bytes at key (no zero among them), or the null id.
    CliMsgId find(const char* key, size_t length) const;

private:
    struct Slot
    {
        uint32_t hash;
        uint32_t row; // the row's position plus one; 0 marks a free slot
    };

    std::span<const PMsgKey> keys;
    std::vector<Slot> slots;
    uint32_t mask = 0;
};

#endif
