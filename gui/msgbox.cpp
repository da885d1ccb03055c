#include "gui/msgbox.h"

#include <strings.h>

#include "gui/wyxpoker.h"
#include "plib/perror.h"

MsgBoxTemplateNames msgBoxStandardNames = {"MSGBOX",          "MSGBOX-L",      "QUERYSTRINGBOX", "MSGBOX.SUBMIT.L",
                                           "MSGBOX.BUTTON.L", "MSGBOX.SUBMIT", "MSGBOX.BUTTON",  "MSGBOX.ICON",
                                           "MSGBOX.DONT_SHOW", "MSGBOX.CONFIRM", "MSGBOX.NOTE"};
MsgBoxTemplateNames msgBoxHomeNames = {"HOME-MSGBOX",          "HOME-MSGBOX-L",      "HOME-QUERYSTRINGBOX",
                                       "HOME-MSGBOX.SUBMIT.L", "HOME-MSGBOX.BUTTON.L", "HOME-MSGBOX.SUBMIT",
                                       "HOME-MSGBOX.BUTTON",   "MSGBOX.ICON",          "MSGBOX.DONT_SHOW",
                                       "MSGBOX.CONFIRM",       "MSGBOX.NOTE"};

const MsgBoxOpt MsgBoxButtonsOk[] = {{1, "TXTCLI_OK"}, {-1, {}}};
const MsgBoxOpt MsgBoxButtonsOkCancel[] = {{1, "TXTCLI_OK"}, {0, "TXTCLI_Cancel"}, {-1, {}}};
const MsgBoxOpt MsgBoxButtonsClose[] = {{0, "TXTCLI_Close"}, {-1, {}}};
const MsgBoxOpt MsgBoxButtonsYesNo[] = {{256, "TXTCLI_Yes"}, {257, "TXTCLI_No"}, {-1, {}}};
const MsgBoxOpt MsgBoxButtonsYesNoCancel[] = {{256, "TXTCLI_Yes"}, {257, "TXTCLI_No"}, {0, "TXTCLI_Cancel"}, {-1, {}}};
const MsgBoxOpt MsgBoxButtonsContinueCancel[] = {{1, "TXTCLI_Continue"}, {0, "TXTCLI_Cancel"}, {-1, {}}};

namespace
{
constexpr size_t shortMessageUnits = 128;

// The template of the box: the long form for a message of more than 128 UTF-16 units. The key of
// the caller's record is looked up here, once.
const char* chooseTemplate(MsgBoxTemplateNames& names, const CliMsgIdOrString& message)
{
    PUniString text;
    const_cast<CliMsgIdOrString&>(message).resolveKey(text);
    return PUniString::length(text.c_str()) <= shortMessageUnits ? names[0] : names[1];
}

void appendHex(PString& out, int32_t id)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(id));
    out.append(buf);
}
}

int32_t msgBoxParseButtonId(const char* element)
{
    uint32_t value = 0;
    for (const char* p = element ? element : ""; *p; ++p) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
}

MsgBoxBase::MsgBoxBase(HtmlSignalInterface* owner_, MsgBoxTemplateNames& names_, const CliMsgIdOrString& message_,
                       const CliMsgIdOrString& caption_, int32_t flags, int32_t dialogId_, int32_t defaultButton_)
    : SimpleDialog(owner_, chooseTemplate(names_, message_), dialogId_), names(names_), message(message_),
      caption(caption_), defaultButton(defaultButton_), icon(flags & ~msgBoxSilent), silent((flags & msgBoxSilent) != 0)
{
}

MsgBoxBase::MsgBoxBase(HtmlSignalInterface* owner_, MsgBoxTemplateNames& names_, const CliMsgIdOrString& message_,
                       const CliMsgIdOrString& caption_, const MsgBoxOpt* options, int32_t flags, int32_t dialogId_,
                       int32_t defaultButton_)
    : MsgBoxBase(owner_, names_, message_, caption_, flags, dialogId_, defaultButton_)
{
    optionArray = options;
}

MsgBoxBase::MsgBoxBase(HtmlSignalInterface* owner_, MsgBoxTemplateNames& names_, const CliMsgIdOrString& message_,
                       const CliMsgIdOrString& caption_, MsgBoxOptions& options, int32_t flags, int32_t dialogId_,
                       int32_t defaultButton_)
    : MsgBoxBase(owner_, names_, message_, caption_, flags, dialogId_, defaultButton_)
{
    optionArray = options.array;
    ownedOptions = std::move(options.options);
    options.options.clear();
}

std::vector<const MsgBoxOpt*> MsgBoxBase::buttons() const
{
    std::vector<const MsgBoxOpt*> out;
    if (optionArray) {
        for (const MsgBoxOpt* opt = optionArray; opt->id != -1; ++opt)
            out.push_back(opt);
        return out;
    }
    for (const auto& opt : ownedOptions)
        out.push_back(opt.get());
    return out;
}

bool MsgBoxBase::hasButton(int32_t id) const
{
    for (const MsgBoxOpt* opt : buttons())
        if (opt->id == id)
            return true;
    return false;
}

void MsgBoxBase::answer(int32_t id)
{
    if (getOwner())
        getOwner()->postDialogSignal(this, id);
}

bool MsgBoxBase::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 0) {
        for (const MsgBoxOpt* opt : buttons()) {
            if (opt->id == defaultButton) {
                PString name;
                appendHex(name, opt->id);
                itemMessage(name.c_str(), 9, nullptr);
            }
        }
        return false;
    }
    if (event == 6) {
        answer(msgBoxParseButtonId(element));
        return true;
    }
    return false;
}

void MsgBoxBase::resolveVariable(PString& out, const char* name, const void* context)
{
    if (context || !name)
        return;
    if (strcasecmp(name, "MSG") == 0)
        message.getText(out);
    else if (strcasecmp(name, "CAPTION") == 0)
        caption.getText(out);
}

void MsgBoxBase::summarize(HtmlDialogSummary& out) const
{
    SimpleDialog::summarize(out);
    message.describe(out.text);
    caption.describe(out.caption);
    bool first = true;
    for (const MsgBoxOpt* opt : buttons()) {
        if (!first)
            out.buttons.append(",");
        first = false;
        char id[16];
        snprintf(id, sizeof id, "%d:", opt->id);
        out.buttons.append(id);
        opt->text.describe(out.buttons);
    }
    out.icon = static_cast<uint32_t>(icon);
}

MsgBox::MsgBox(HtmlSignalInterface* owner_, const CliMsgIdOrString& message_, const CliMsgIdOrString& caption_,
               const MsgBoxOpt* options, int32_t flags, int32_t dialogId_, int32_t defaultButton_)
    : MsgBoxBase(owner_, msgBoxStandardNames, message_, caption_, options, flags, dialogId_, defaultButton_)
{
}

MsgBox::MsgBox(HtmlSignalInterface* owner_, const CliMsgIdOrString& message_, const CliMsgIdOrString& caption_,
               MsgBoxOptions& options, int32_t flags, int32_t dialogId_, int32_t defaultButton_)
    : MsgBoxBase(owner_, msgBoxStandardNames, message_, caption_, options, flags, dialogId_, defaultButton_)
{
}

HomeMsgBox::HomeMsgBox(HtmlSignalInterface* owner_, const CliMsgIdOrString& message_, const CliMsgIdOrString& caption_,
                       const MsgBoxOpt* options, int32_t flags, int32_t dialogId_, int32_t defaultButton_)
    : MsgBoxBase(owner_, msgBoxHomeNames, message_, caption_, options, flags, dialogId_, defaultButton_)
{
}

MsgBoxExBase::MsgBoxExBase(const char* settingName_, HtmlSignalInterface* owner_, MsgBoxTemplateNames& names_,
                           const CliMsgIdOrString& message_, const CliMsgIdOrString& caption_,
                           const MsgBoxOpt* options, int32_t flags, int32_t dialogId_, int32_t defaultButton_,
                           const CliMsgId& prompt_)
    : MsgBoxBase(owner_, names_, message_, caption_, options, flags, dialogId_, defaultButton_),
      settingName(settingName_), prompt(prompt_)
{
    if (!settingName || !*settingName)
        throw PAssert("", "gui/msgbox", 346);
}

bool MsgBoxExBase::shouldOpen()
{
    const int32_t remembered = AppModule::instance().getDontShowDialog(settingName, 0);
    if (remembered == 0 || !hasButton(remembered))
        return true;
    answer(remembered);
    return false;
}

bool MsgBoxExBase::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 6 && element) {
        if (strcasecmp(element, "dont-show") == 0)
            return true;
        const int32_t id = msgBoxParseButtonId(element);
        int32_t ticked = 0;
        if (id != 0 && itemMessage("dont-show", 2, &ticked) && ticked)
            AppModule::instance().setDontShowDialog(settingName, id);
        else
            AppModule::instance().clearDontShowDialog(settingName);
    }
    return MsgBoxBase::ProcessDialogEvent(event, element);
}

MsgBoxEx::MsgBoxEx(const char* settingName_, HtmlSignalInterface* owner_, const CliMsgIdOrString& message_,
                   const CliMsgIdOrString& caption_, const MsgBoxOpt* options, int32_t flags, int32_t dialogId_,
                   int32_t defaultButton_, const CliMsgId& prompt_)
    : MsgBoxExBase(settingName_, owner_, msgBoxStandardNames, message_, caption_, options, flags, dialogId_,
                   defaultButton_, prompt_)
{
}

MsgBoxWithConfirmBase::MsgBoxWithConfirmBase(const CliMsgIdOrString& reminder_, HtmlSignalInterface* owner_,
                                             MsgBoxTemplateNames& names_, const CliMsgIdOrString& message_,
                                             const CliMsgIdOrString& caption_, const MsgBoxOpt* options,
                                             int32_t flags, int32_t dialogId_, int32_t defaultButton_,
                                             const CliMsgId& confirmCaption_)
    : MsgBoxBase(owner_, names_, message_, caption_, options, flags, dialogId_, defaultButton_), reminder(reminder_),
      confirmCaption(confirmCaption_)
{
}

bool MsgBoxWithConfirmBase::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 6) {
        if (element && strcasecmp(element, "confirm") == 0)
            return true;
        if (!checkConfirmed())
            return true;
    }
    return MsgBoxBase::ProcessDialogEvent(event, element);
}

bool MsgBoxWithConfirmBase::checkConfirmed()
{
    if (!AppModuleFacade::isDialogAlive(this))
        return true;
    int32_t ticked = 0;
    if (itemMessage("confirm", 2, &ticked) && ticked)
        return true;
    AppModule::instance().reportWithAppCaption(reminder, getParentReference(), 0, 0);
    return false;
}

MsgBoxWithConfirm::MsgBoxWithConfirm(const CliMsgIdOrString& reminder_, HtmlSignalInterface* owner_,
                                     const CliMsgIdOrString& message_, const CliMsgIdOrString& caption_,
                                     const MsgBoxOpt* options, int32_t flags, int32_t dialogId_, int32_t defaultButton_)
    : MsgBoxWithConfirmBase(reminder_, owner_, msgBoxStandardNames, message_, caption_, options, flags, dialogId_,
                            defaultButton_, CliMsgId("TXTCLI_I_have_read_and_understand_thi_ELL"))
{
}

TournRegMsgBox::TournRegMsgBox(HtmlSignalInterface* owner_, const CliMsgIdOrString& message_, uint32_t tournamentId_,
                               const PString& name_, bool secondButtons_, int32_t flags, int32_t dialogId_)
    : MsgBox(owner_, message_, "TXTCLI_Tournament_Registration", MsgBoxButtonsOk, flags, dialogId_, 1),
      tournamentId(tournamentId_), name(name_), secondButtons(secondButtons_)
{
}
