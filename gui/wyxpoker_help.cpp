#include "gui/climsgidorstring.h"
#include "gui/helptemplate.h"
#include "gui/wyxpoker.h"

void AppModule::reportHelpSection(const char* section, const CliMsgIdOrString& caption_,
                                  const DialogParentReference& parent, int32_t kind, int32_t dialogId)
{
    PString text;
    HelpTemplate().appendSection(text, section);
    report(CliMsgIdOrString::literal(text.c_str()), caption_, parent, kind, dialogId);
}

void AppModule::reportHelpSectionWithAppCaption(const char* section, const DialogParentReference& parent,
                                                int32_t kind, int32_t dialogId)
{
    reportHelpSection(section, CliMsgIdOrString::literal(caption.c_str()), parent, kind, dialogId);
}
