#ifndef commextlib_commextemail_h_included
#define commextlib_commextemail_h_included

#include <cstddef>
#include <memory>
#include <vector>

#include "plib/pstring.h"

// A received mail kept as it was written: every header with its value and parameters, one entry per
// mailbox of each address header, and a tree of parts whose leaves hold their raw bodies.
class CommExtEmail
{
public:
    struct AddressEntry
    {
        PString header; // the header's name as written
        PString text;
        PString addr; // lower-cased
    };
    struct Param
    {
        PString name; // empty for a parameter written without '='
        PString value;
        char quote = 0; // '"' when the value was quoted
    };
    struct Header
    {
        PString name;
        PString value;
        std::vector<Param> params;
    };
    struct Part
    {
        std::vector<Header> headers;
        std::vector<std::unique_ptr<Part>> subParts;
        PString body; // raw content of a leaf; empty for a multipart part
    };

    // Set when damaged input was let through because of `tolerant`.
    bool error = false;
    // Loading errors set `error` instead of throwing.
    bool tolerant = false;
    // Leaves out the diagnostic log lines that are not always written.
    bool quiet = false;
    std::vector<AddressEntry> addresses;
    Part top;

    // A zero-terminated mail.
    void load(const char* text);
    // A mail of that length (it also ends at a zero byte).
    void load(const char* text, size_t length);

    // The header lines of the whole mail and a blank line.
    void formatHeaders(PString& out) const;
    // The whole mail as text: headers and leaf bodies, without delimiter lines.
    void format(PString& out) const;
    // The first part (depth first) of the content type that a reader may be shown: its raw body,
    // its Content-Transfer-Encoding and charset ("" when absent).
    bool findBody(const char* contentType, PString& body, PString& encoding, PString& charset) const;

private:
    size_t _readHeaders(const char* text, const size_t* length);
    void _addHeaderLine(const char* line);
    static void _addPartHeaderLine(Part& part, const char* line);
    void _loadBodies(Part& part, const char* text, const size_t* length, int depth);
    void _logSplit(const char* text, size_t size) const;
};

#endif
