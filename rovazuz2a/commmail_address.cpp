#include <cctype>
#include <cstring>

#include "rovazuz2a/commmail.h"

_CommAddrToken* _CommAddrTokenList::make(int32_t type)
{
    owned.push_back(std::make_unique<_CommAddrToken>());
    owned.back()->type = type;
    return owned.back().get();
}

void _CommAddrTokenList::insertBefore(_CommAddrToken* token, _CommAddrToken* before)
{
    token->next = before;
    token->prev = before ? before->prev : last;
    (token->prev ? token->prev->next : first) = token;
    (before ? before->prev : last) = token;
}

void _CommAddrTokenList::unlink(_CommAddrToken* token)
{
    (token->prev ? token->prev->next : first) = token->next;
    (token->next ? token->next->prev : last) = token->prev;
    token->prev = token->next = nullptr;
}

void _CommAddrTokenList::appendChild(_CommAddrToken* parent, _CommAddrToken* child)
{
    child->parent = parent;
    child->next = nullptr;
    child->prev = parent->lastChild;
    (parent->lastChild ? parent->lastChild->next : parent->firstChild) = child;
    parent->lastChild = child;
}

namespace
{
const char specials[] = "|\"(),.:;<>@[]%!";

bool isSpecial(char c)
{
    return c && strchr(specials, c);
}

bool isSpace(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}

bool isWord(int32_t type)
{
    return type == _CommAddrToken::typeAtom || type == _CommAddrToken::typeQuotedString ||
           type == _CommAddrToken::typeDomainLiteral;
}

// A quoted string or domain literal from after its opening character up to the closing one.
const char* readDelimited(PString& out, const char* p, char close)
{
    for (; *p && *p != close; ++p) {
        if (*p == '\\') {
            if (!*++p)
                return p;
            out.appendChar(*p);
        } else
            out.appendChar(isSpace(*p) ? ' ' : *p);
    }
    return *p ? p + 1 : p;
}

// A comment from after its '('; nested comments become child comments down to the depth limit,
// deeper ones stay in the comment text.
const char* readComment(_CommAddrTokenList& list, _CommAddrToken* comment, const char* p)
{
    _CommAddrToken* current = comment;
    int depth = 1;
    int flatDepth = 0; // comments opened below the depth limit and not closed yet
    _CommAddrToken* text = nullptr;
    auto appendText = [&](char c) {
        if (!text) {
            text = list.make(_CommAddrToken::typeCommentText);
            _CommAddrTokenList::appendChild(current, text);
        }
        text->text.appendChar(c);
    };
    for (; *p; ++p) {
        const char c = *p;
        if (c == '\\') {
            if (!*++p)
                break;
            appendText(*p);
        } else if (c == '(' && depth < CommMailSettings::maxCommentDepth && !flatDepth) {
            _CommAddrToken* nested = list.make(_CommAddrToken::typeComment);
            _CommAddrTokenList::appendChild(current, nested);
            current = nested;
            text = nullptr;
            ++depth;
        } else if (c == '(') {
            ++flatDepth;
            appendText(c);
        } else if (c == ')' && flatDepth) {
            --flatDepth;
            appendText(c);
        } else if (c == ')') {
            if (--depth == 0)
                return p + 1;
            current = current->parent;
            text = nullptr;
        } else
            appendText(c);
    }
    return p;
}

bool needsQuotes(const PString& atom)
{
    for (const char* c = atom.c_str(); *c; ++c)
        if (*c == ' ' || static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F || isSpecial(*c))
            return true;
    return false;
}

void tokenize(_CommAddrTokenList& list, const char* p)
{
    while (*p) {
        if (isSpace(*p)) {
            ++p;
            continue;
        }
        _CommAddrToken* token;
        if (*p == '"') {
            token = list.make(_CommAddrToken::typeQuotedString);
            p = readDelimited(token->text, p + 1, '"');
        } else if (*p == '(') {
            token = list.make(_CommAddrToken::typeComment);
            p = readComment(list, token, p + 1);
        } else if (*p == '[') {
            token = list.make(_CommAddrToken::typeDomainLiteral);
            p = readDelimited(token->text, p + 1, ']');
        } else if (isSpecial(*p)) {
            token = list.make(static_cast<unsigned char>(*p++));
        } else {
            token = list.make(_CommAddrToken::typeAtom);
            for (; *p && !isSpace(*p) && !isSpecial(*p); ++p) {
                if (*p == '\\' && !*++p)
                    break;
                token->text.appendChar(isSpace(*p) ? ' ' : *p);
            }
            if (needsQuotes(token->text))
                token->type = _CommAddrToken::typeQuotedString;
        }
        list.insertBefore(token, nullptr);
    }
}

// The grouping pass: scans from the right, collecting each bare address under an address group.
class Grouper
{
public:
    explicit Grouper(_CommAddrTokenList& list_) : list(list_) {}

    void run()
    {
        _CommAddrToken* left = list.make('\0');
        _CommAddrToken* right = list.make('\0');
        list.insertBefore(left, list.first);
        list.insertBefore(right, nullptr);
        endMark = right;
        for (_CommAddrToken* cur = right->prev;;) {
            if (cur == left) {
                wrap(cur, false);
                list.unlink(left);
                list.unlink(right);
                return;
            }
            cur = step(cur, left);
        }
    }

private:
    // Handles cur; returns the token to handle next.
    _CommAddrToken* step(_CommAddrToken* cur, _CommAddrToken* left)
    {
        const int32_t type = cur->type;
        if (type == _CommAddrToken::typeComment) {
            _CommAddrToken* prev = cur->prev;
            moveComment(cur);
            return prev;
        }
        if (isWord(type)) {
            if (rightWasWord)
                endMark = wrap(cur, true);
            rightWasWord = true;
            return cur->prev;
        }
        rightWasWord = false;
        if (type == ',') {
            wrap(cur, false);
            endMark = cur;
        } else if (type == '>') {
            wrap(cur, true);
            endMark = cur;
            _CommAddrToken* open = cur->prev;
            while (open != left && open->type != '<') {
                _CommAddrToken* prev = open->prev;
                if (open->type == _CommAddrToken::typeComment)
                    moveComment(open);
                open = prev;
            }
            wrap(open, false);
            while (open != left && open->type != ',' && open->type != ':' && open->type != ';' && open->type != '>')
                open = open->prev;
            endMark = open;
            return open;
        } else if (type == ';') {
            wrap(cur, true);
            endMark = cur;
            groupMode = true;
        } else if (type == ':' && groupMode) {
            cur->type = _CommAddrToken::typeGroupColon;
            wrap(cur, false);
            _CommAddrToken* stop = cur->prev;
            while (stop != left && stop->type != ',')
                stop = stop->prev;
            endMark = stop;
            return stop;
        }
        return cur->prev;
    }

    void moveComment(_CommAddrToken* comment)
    {
        if (comment->next != endMark) {
            list.unlink(comment);
            list.insertBefore(comment, endMark);
        }
        endMark = comment;
    }

    // Moves the tokens between cur and the end mark under a new address group; with a separator a
    // ',' goes just after cur. Returns that ',' (the end mark when nothing was moved).
    _CommAddrToken* wrap(_CommAddrToken* cur, bool separator)
    {
        if (cur == endMark || cur->next == endMark)
            return endMark;
        _CommAddrToken* group = list.make(_CommAddrToken::typeAddressGroup);
        for (_CommAddrToken* t = cur->next; t != endMark;) {
            _CommAddrToken* next = t->next;
            list.unlink(t);
            _CommAddrTokenList::appendChild(group, t);
            t = next;
        }
        list.insertBefore(group, endMark);
        if (!separator)
            return endMark;
        _CommAddrToken* comma = list.make(',');
        list.insertBefore(comma, group);
        return comma;
    }

    _CommAddrTokenList& list;
    _CommAddrToken* endMark = nullptr;
    bool rightWasWord = false;
    bool groupMode = false;
};

bool spacedType(int32_t type)
{
    return isWord(type) || type == _CommAddrToken::typeComment || type == _CommAddrToken::typeAddressGroup;
}

void appendEscaped(PString& out, const PString& text, const char* escaped)
{
    for (const char* c = text.c_str(); *c; ++c) {
        if (strchr(escaped, *c))
            out.appendChar('\\');
        out.appendChar(*c);
    }
}

void formatToken(PString& full, PString& addr, const _CommAddrToken* t, bool bare)
{
    PString piece;
    switch (t->type) {
    case _CommAddrToken::typeAtom:
        piece = t->text;
        break;
    case _CommAddrToken::typeQuotedString:
        piece.appendChar('"');
        appendEscaped(piece, t->text, "\"\\\r\n");
        piece.appendChar('"');
        break;
    case _CommAddrToken::typeDomainLiteral:
        piece.appendChar('[');
        appendEscaped(piece, t->text, "\\\r\n");
        piece.appendChar(']');
        break;
    case _CommAddrToken::typeAddressGroup:
        // A ',' among the children (a source route) ends them as it ends an address.
        for (const _CommAddrToken* child = t->firstChild; child && child->type != ',' && child->type != ';';
             child = child->next)
            formatToken(full, addr, child, true);
        return;
    case _CommAddrToken::typeComment:
    case _CommAddrToken::typeCommentText:
    case _CommAddrToken::typeGroupColon:
        return;
    case '<':
    case '>':
        full.appendChar(static_cast<char>(t->type));
        return;
    default:
        piece.appendChar(static_cast<char>(t->type));
    }
    full.append(piece);
    if (bare)
        addr.append(piece);
}
} // namespace

std::unique_ptr<_CommAddrTokenList> _commTokenizeAddresses(const char* text)
{
    auto list = std::make_unique<_CommAddrTokenList>();
    tokenize(*list, text);
    if (!list->first)
        return nullptr;
    Grouper(*list).run();
    return list;
}

const _CommAddrToken* _commFormatAddress(PString& fullText, PString& addr, const _CommAddrToken* token, int mode)
{
    if (mode & commFormatAddressClearFirst) {
        fullText.clear();
        addr.clear();
    }
    const bool bare = (mode & commFormatAddressBare) != 0;
    for (const _CommAddrToken* prev = nullptr; token; prev = token, token = token->next) {
        if (token->type == ',' || token->type == ';')
            return token->next;
        if (prev && (prev->type == _CommAddrToken::typeGroupColon || token->type == '<' ||
                     (spacedType(prev->type) && spacedType(token->type))))
            fullText.appendChar(' ');
        formatToken(fullText, addr, token, bare);
    }
    return nullptr;
}

void commParseAddressList(std::vector<PString>& texts, std::vector<PString>& addrs, const char* text)
{
    const std::unique_ptr<_CommAddrTokenList> list = _commTokenizeAddresses(text);
    for (const _CommAddrToken* t = list ? list->first : nullptr; t;) {
        PString full, addr;
        t = _commFormatAddress(full, addr, t, commFormatAddressClearFirst);
        if (full.isEmpty() || addr.isEmpty())
            continue;
        addr.toLower();
        texts.push_back(std::move(full));
        addrs.push_back(std::move(addr));
    }
}

void commParseAddress(PString& fullText, PString& addr, const char* text)
{
    fullText.clear();
    addr.clear();
    const std::unique_ptr<_CommAddrTokenList> list = _commTokenizeAddresses(text);
    if (!list)
        return;
    _commFormatAddress(fullText, addr, list->first, commFormatAddressClearFirst);
    if (fullText.isEmpty() || addr.isEmpty()) {
        fullText.clear();
        addr.clear();
    }
    addr.toLower();
}
