#include "gui/wyxpoker.h"

#include "gui/lobbymodule.h"
#include "gui/msgbox.h"
#include "html/htmldialog.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
const char* const sourceName = "gui/WyxPoker.cpp";
const int32_t defaultPlacement = HtmlDialogCreateParam::defaultPlacement;

// The template server's translation comes with the lobby's server connections; until then a text
// that needs it is dropped with this line.
void dropUntranslated(const char* what)
{
    PLog("template server not available: %s", what);
}
}

int32_t AppModule::iconOfKind(int32_t kind)
{
    return kind == 0 ? msgBoxIconInformation : kind == 1 ? msgBoxIconWarning : msgBoxIconError;
}

bool AppModule::deferInternalError(const CliMsgIdOrString& text)
{
    if (!text.isInternalError())
        return false;
    if (!lobbyModule)
        throw PAssert("", sourceName, 13873);
    PString literal;
    text.describe(literal);
    dropUntranslated(literal.c_str());
    return true;
}

void AppModule::openBox(std::unique_ptr<Dialog> box, const DialogParentReference& parent, int32_t firstOption)
{
    if (openDialog(box.get(), parent, firstOption, 0, nullptr, 1, defaultPlacement))
        box.release();
}

void AppModule::report(const CliMsgIdOrString& text, const CliMsgIdOrString& caption_,
                       const DialogParentReference& parent, int32_t kind, int32_t dialogId)
{
    if (deferInternalError(text))
        return;
    openBox(std::make_unique<MsgBox>(&getLobbyModule().getSignal(), text, caption_, MsgBoxButtonsOk, iconOfKind(kind),
                                     dialogId, 1),
            parent, 1);
}

void AppModule::reportToTopMost(const CliMsgIdOrString& text, const CliMsgIdOrString& caption_, int32_t kind,
                                int32_t flag, int32_t dialogId)
{
    if (deferInternalError(text))
        return;
    std::unique_ptr<Dialog> box = std::make_unique<MsgBox>(&getLobbyModule().getSignal(), text, caption_,
                                                           MsgBoxButtonsOk, iconOfKind(kind), dialogId, 1);
    openBox(std::move(box), getActiveWindowParent(), flag);
}

void AppModule::reportWithAppCaption(const CliMsgIdOrString& text, const DialogParentReference& parent, int32_t kind,
                                     int32_t dialogId)
{
    report(text, CliMsgIdOrString::literal(caption.c_str()), parent, kind, dialogId);
}

void AppModule::reportToTopMostWithAppCaption(const CliMsgIdOrString& text, int32_t kind, int32_t flag,
                                              int32_t dialogId)
{
    reportToTopMost(text, CliMsgIdOrString::literal(caption.c_str()), kind, flag, dialogId);
}

void AppModule::reportMsgBox(HtmlSignalInterface& owner, const CliMsgIdOrString& text,
                             const CliMsgIdOrString& caption_, const DialogParentReference& parent,
                             const MsgBoxOpt* buttons, int32_t icon, int32_t dialogId, int32_t defaultButton)
{
    if (deferInternalError(text))
        return;
    openBox(std::make_unique<MsgBox>(&owner, text, caption_, buttons, icon, dialogId, defaultButton), parent, 1);
}

void AppModule::reportMsgBox(HtmlSignalInterface& owner, const CliMsgIdOrString& text,
                             const CliMsgIdOrString& caption_, const DialogParentReference& parent,
                             MsgBoxOptions& buttons, int32_t icon, int32_t dialogId, int32_t defaultButton)
{
    if (deferInternalError(text)) {
        // The handler that took the options over goes with the request.
        buttons.options.clear();
        return;
    }
    openBox(std::make_unique<MsgBox>(&owner, text, caption_, buttons, icon, dialogId, defaultButton), parent, 1);
}

void AppModule::reportWithDontShow(const char* settingName, const CliMsgIdOrString& text,
                                   const CliMsgIdOrString& caption_, const DialogParentReference& parent, int32_t kind,
                                   int32_t dialogId)
{
    std::unique_ptr<Dialog> box =
        std::make_unique<MsgBoxEx>(settingName, &getLobbyModule().getSignal(), text, caption_, MsgBoxButtonsOk,
                                   iconOfKind(kind), dialogId, 1, CliMsgId("TXTCLI_DonXt_show_this_again"));
    if (initAndOpenDialog(box.get(), parent, 1, 0, nullptr, defaultPlacement))
        box.release();
}

void AppModule::reportWithDontShowWithAppCaption(const char* settingName, const CliMsgIdOrString& text,
                                                 const DialogParentReference& parent, int32_t kind, int32_t dialogId)
{
    reportWithDontShow(settingName, text, CliMsgIdOrString::literal(caption.c_str()), parent, kind, dialogId);
}

void AppModule::reportHome(const CliMsgIdOrString& text, const CliMsgIdOrString& caption_,
                           const DialogParentReference& parent, int32_t kind, int32_t dialogId)
{
    openBox(std::make_unique<HomeMsgBox>(&getLobbyModule().getSignal(), text, caption_, MsgBoxButtonsOk,
                                         iconOfKind(kind), dialogId, 1),
            parent, 1);
}

void AppModule::reportHomeWithAppCaption(const CliMsgIdOrString& text, const DialogParentReference& parent,
                                         int32_t kind, int32_t dialogId)
{
    reportHome(text, CliMsgIdOrString::literal(caption.c_str()), parent, kind, dialogId);
}

void AppModule::showTournRegResult(const CliMsgIdOrString& text, const DialogParentReference& parent,
                                   uint32_t tournamentId, int32_t kind, const PString& name, bool secondButtons,
                                   bool force)
{
    if (deferInternalError(text))
        return;
    if (kind == 0 && !secondButtons && !force)
        return;
    openBox(std::make_unique<TournRegMsgBox>(&getLobbyModule().getSignal(), text, tournamentId, name, secondButtons,
                                             iconOfKind(kind), tournRegResultDialogId),
            parent, 1);
}

void AppModule::showTournRegResultTopMost(const CliMsgIdOrString& text, uint32_t tournamentId, int32_t kind,
                                          bool force)
{
    if (deferInternalError(text))
        return;
    if (kind == 0 && !force)
        return;
    std::unique_ptr<Dialog> box = std::make_unique<TournRegMsgBox>(
        &getLobbyModule().getSignal(), text, tournamentId, PString(), false, iconOfKind(kind), tournRegResultDialogId);
    openBox(std::move(box), getActiveWindowParent(), 0);
}

void AppModule::reportFunctionalityBlocked(const DialogParentReference& parent, const char* text)
{
    for (int32_t id : {functionalityBlockedDialogId, functionalityBlockedOtherDialogId}) {
        if (Dialog* open = findDialogById(id)) {
            if (open->getImpl())
                open->getImpl()->show(6);
            return;
        }
    }
    const CliMsgIdOrString message = text && *text ? CliMsgIdOrString::literal(text)
                                                   : CliMsgIdOrString("TXTCLI_This_functionality_is_blocked__ELL");
    reportWithAppCaption(message, parent, 2, functionalityBlockedDialogId);
}

void AppModule::reportErrorText(const DialogParentReference& parent, const char* text)
{
    reportWithAppCaption(CliMsgIdOrString::literal(text), parent, 2, 0);
}

void AppModule::translateError(const DialogParentReference&, eTemplateCacheMessageCategory category, uint32_t code)
{
    if (!lobbyModule)
        throw PAssert("", sourceName, 13990);
    char what[64];
    snprintf(what, sizeof what, "error %u of category %u", code, static_cast<unsigned>(category));
    dropUntranslated(what);
}

void AppModule::reportServerError(const DialogParentReference& parent, const char* text, CommMsgBody* errorBody)
{
    if (!errorBody) {
        reportErrorText(parent, text);
        return;
    }
    CommMsgParser parser(*errorBody);
    uint32_t code = 0;
    uint32_t category = eTemplateCacheMessageCategoryDefault;
    parser.parseUINT32(code);
    if (!parser.parseEnded())
        parser.parseUINT32(category);
    translateError(parent, static_cast<eTemplateCacheMessageCategory>(category), code);
}
