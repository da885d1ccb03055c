#include "plib/pjpegerror.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>

#include "plib/perror.h"

// libjpeg's own message texts, indexed by message code (exported by the library, not declared).
extern "C" const char* const jpeg_std_message_table[];

namespace
{
struct JumpTarget
{
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 8];
    JumpTarget* outer;
};

thread_local JumpTarget* innermost = nullptr;

void formatMessage(j_common_ptr cinfo, char* buffer)
{
    jpeg_error_mgr* err = cinfo->err;
    int code = err->msg_code;
    const char* text = nullptr;
    if (code > 0 && code <= err->last_jpeg_message)
        text = err->jpeg_message_table[code];
    else if (err->addon_message_table && code >= err->first_addon_message && code <= err->last_addon_message)
        text = err->addon_message_table[code - err->first_addon_message];
    if (!text) {
        err->msg_parm.i[0] = code;
        text = err->jpeg_message_table[0];
    }

    // The first '%' of the text tells whether the parameter is a string or integers.
    bool stringParameter = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '%') {
            stringParameter = p[1] == 's';
            break;
        }
    }
    if (stringParameter)
        snprintf(buffer, JMSG_LENGTH_MAX, text, err->msg_parm.s);
    else {
        const int* i = err->msg_parm.i;
        snprintf(buffer, JMSG_LENGTH_MAX, text, i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7]);
    }
}

// Formats and drops the message: the process never writes libjpeg's messages anywhere.
void outputMessage(j_common_ptr cinfo)
{
    char buffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buffer);
}

void emitMessage(j_common_ptr cinfo, int level)
{
    jpeg_error_mgr* err = cinfo->err;
    if (level < 0) {
        if (err->num_warnings == 0 || err->trace_level >= 3)
            (*err->output_message)(cinfo);
        ++err->num_warnings;
    } else if (err->trace_level >= level) {
        (*err->output_message)(cinfo);
    }
}

void resetErrorMgr(j_common_ptr cinfo)
{
    cinfo->err->num_warnings = 0;
    cinfo->err->msg_code = 0;
}

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    char buffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buffer);
    jpeg_destroy(cinfo);
    PJpegFail(buffer);
}
}

extern "C" jpeg_error_mgr* jpeg_std_error(jpeg_error_mgr* err)
{
    err->error_exit = errorExit;
    err->emit_message = emitMessage;
    err->output_message = outputMessage;
    err->format_message = formatMessage;
    err->reset_error_mgr = resetErrorMgr;
    err->trace_level = 0;
    err->num_warnings = 0;
    err->msg_code = 0;
    err->jpeg_message_table = jpeg_std_message_table;
    err->last_jpeg_message = JMSG_LASTMSGCODE - 1;
    err->addon_message_table = nullptr;
    err->first_addon_message = 0;
    err->last_addon_message = 0;
    return err;
}

void PJpegRun(void (*body)(void*), void* context)
{
    JumpTarget target;
    target.outer = innermost;
    innermost = &target;
    if (setjmp(target.jump) == 0) {
        try {
            body(context);
        } catch (...) {
            innermost = target.outer;
            throw;
        }
        innermost = target.outer;
        return;
    }
    innermost = target.outer;
    throw PInternalError(target.message);
}

void PJpegFail(const char* text)
{
    if (JumpTarget* target = innermost) {
        snprintf(target->message, sizeof target->message, "JPEG: %s", text);
        longjmp(target->jump, 1);
    }
    PString message("JPEG: ");
    message.append(text);
    throw PInternalError(message.c_str());
}
