#include "casino/atf/xmllog.h"

#include <cstdio>
#include <cstring>

#include "plib/perror.h"
#include "plib/ptime.h"

namespace
{
// A line of the layout must stay below this length.
constexpr ptrdiff_t maxLineLength = 671088640;

void appendElement(PString& out, const char* name, const char* value)
{
    out.appendChar('<').append(name).appendChar('>').append(value).append("</").append(name).appendChar('>');
}

// Lays a message text out one element a line, two blanks a level of depth; the type, subtype and
// request id go in at depth one, right after the line that opens the root element.
class RecordLayout
{
public:
    RecordLayout(PString& out_, const char* type_, const char* direction_, uint32_t reqId_)
        : out(out_), type(type_), direction(direction_), reqId(reqId_)
    {
    }

    void layOut(const char* message)
    {
        const char* const end = message + strlen(message);
        for (const char* p = message; p < end;) {
            if (*p != '<') {
                const char* lt = strchr(p, '<');
                p = _line(p, lt ? lt : end);
                continue;
            }
            const char* gt = strchr(p, '>');
            if (!gt) {
                p = _line(p, end);
                continue;
            }
            const char* afterTag = gt + 1;
            if (p[1] == '/') {
                if (depth > 0)
                    --depth;
                p = _line(p, afterTag);
            } else if (gt[-1] == '/' || p[1] == '!' || p[1] == '?') {
                p = _line(p, afterTag);
            } else if (*afterTag == '<' && afterTag[1] != '/') {
                p = _line(p, afterTag);
                _enter();
            } else {
                // A leaf stays on one line with its text and closing tag.
                const char* lt = strchr(afterTag, '<');
                if (lt && lt[1] == '/') {
                    const char* closeEnd = strchr(lt, '>');
                    p = _line(p, closeEnd ? closeEnd + 1 : end);
                } else {
                    p = _line(p, lt ? lt : end);
                    if (lt)
                        _enter();
                }
            }
        }
    }

private:
    const char* _line(const char* begin, const char* end)
    {
        PASSERT(end - begin < maxLineLength);
        for (int i = 0; i < depth; ++i)
            out.append("  ");
        out.appendN(begin, end - begin).appendChar('\n');
        return end;
    }

    void _enter()
    {
        ++depth;
        if (depth != 1 || infoWritten)
            return;
        infoWritten = true;
        PString info;
        if (type && *type) {
            appendElement(info, "type", type);
            _line(info.c_str(), info.c_str() + info.length());
            info.assign("");
        }
        if (direction && *direction) {
            appendElement(info, "subtype", direction);
            _line(info.c_str(), info.c_str() + info.length());
            info.assign("");
        }
        if (reqId) {
            char number[12];
            snprintf(number, sizeof number, "%u", reqId);
            appendElement(info, "reqid", number);
            _line(info.c_str(), info.c_str() + info.length());
        }
    }

    PString& out;
    const char* type;
    const char* direction;
    uint32_t reqId;
    int depth = 0;
    bool infoWritten = false;
};

void appendHeader(PString& out, const char* type, const char* direction)
{
    PLocalTime t;
    PLocalTime::now(&t);
    char stamp[64];
    snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
             t.tm_min, t.tm_sec);
    out.append("\n<!-- ").append(stamp);
    const char* shownType = type ? type : "";
    if (strcmp(direction, "in") == 0)
        out.append("  ").append(shownType).append(" >>>>>> table");
    else if (strcmp(direction, "out") == 0)
        out.append("  table >>>>>> ").append(shownType);
    out.append(" -->\n");
}

void writeTimer(PPlainFile& file, const char* message, const PString& fields, const char* direction)
{
    const char* gt = strchr(message, '>');
    if (!gt) {
        Atf::xmlLogWrite(file, message, "timer", direction, 0);
        return;
    }
    PString text;
    text.appendN(message, gt + 1 - message).append(fields).append(gt + 1);
    Atf::xmlLogWrite(file, text.c_str(), "timer", direction, 0);
}

PString timerFields(uint32_t handle, uint32_t timeout)
{
    PString fields("<handle>");
    fields.appendUint(handle).append("</handle><timeout>").appendUint(timeout).append("</timeout>");
    return fields;
}
}

namespace Atf
{
void xmlLogFileName(uint64_t number, const char* prefix, const char* folder, PString& out)
{
    if (folder && *folder) {
        out.append(folder);
        if (!PString::endsWith(folder, "/", 1))
            out.appendChar('/');
    } else
        out.append("/tablelogs/");
    if (prefix && *prefix)
        out.append(prefix).appendChar('-');
    out.appendUint64(number).appendChar('-').appendUint64(static_cast<uint64_t>(PTime::now())).append(".txt");
}

void xmlLogOpen(PPlainFile& file, const char* path)
{
    file.close();
    try {
        file.open(path, PPlainFile::openAlways | PPlainFile::truncateBit);
    } catch (const PError&) {
        // A log that cannot be opened stays closed; writes then do nothing.
        file.close();
    }
}

void xmlLogClose(PPlainFile& file)
{
    file.close();
}

void xmlLogWrite(PPlainFile& file, const char* message, const char* type, const char* direction, uint32_t reqId)
{
    if (!file.isOpen())
        return;
    try {
        PString record;
        appendHeader(record, type, direction);
        RecordLayout(record, type, direction, reqId).layOut(message);
        file.write(record.c_str(), record.length());
    } catch (const PError&) {
        // The log closes for good: a log that lost a record would mislead.
        file.close();
    }
}

void xmlLogWriteTimer(PPlainFile& file, const char* message, uint32_t handle, uint32_t timeout, const char* direction)
{
    writeTimer(file, message, timerFields(handle, timeout), direction);
}

void xmlLogWriteTimer(PPlainFile& file, const char* message, uint32_t handle, uint32_t timeout, uint64_t ticks,
                      const char* direction)
{
    PString fields = timerFields(handle, timeout);
    fields.append("<ticks2>").appendUint64(ticks).append("</ticks2>");
    writeTimer(file, message, fields, direction);
}
}
