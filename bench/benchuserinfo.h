#ifndef bench_benchuserinfo_h_included
#define bench_benchuserinfo_h_included

// An edited account record against the current one, every field changed, and the bytes of its
// account-update items appended by hand into a reused std::string (big-endian fields, nested
// bodies with their length patched in): the peer the account-update benchmarks check and time
// their composers against.

#include <cstring>
#include <string>

#include "gui/useraccount.h"

namespace benchuserinfo
{
struct Records
{
    UserAccount current;
    UserAccount edited;

    Records()
    {
        current.firstName = "Anna";
        current.lastName = "Dovuv";
        current.dateOfBirth = CommSrvDate{1985, 3, 4};
        current.gender = "M";
        current.street = "12 rue de Rivoli";
        current.city = "Paris";
        current.country = "FR";
        current.postalCode = "75001";
        current.email = "anna@kestrune.local";
        current.nationalRegNumber = "85030412311";
        current.details.placeOfBirth = "Lyon";
        current.homePhone.set(1, "33", "140000000", "");
        current.mobilePhone.set(1, "33", "612345678", "");
        edited = current;
        edited.street = "1 avenue Foch";
        edited.city = "Lille";
        edited.state = "HDF";
        edited.postalCode = "59000";
        edited.email = "anna.dovuv@kestrune.local";
        edited.newPassword = "n3w-Passw0rd";
        memcpy(edited.picture.alloc(256), std::string(256, 'p').data(), 256);
        edited.homePhone.set(1, "33", "320000000", "12");
        edited.mobilePhone.set(1, "33", "698765432", "");
        edited.mobileFlag = true;
        edited.dateOfBirth._day = 5;
        edited.gender = "F";
        edited.firstName = "Zoe";
        edited.details.detailsText11 = "x11";
        edited.details.detailsText9 = "x9";
        edited.details.placeOfBirth = "Nice";
        edited.details.documentNumber = "DOC1";
        edited.details.profession = "Chemist";
        edited.details.challengeQuestion1 = 3;
        edited.details.challengeQuestion2 = 4;
        edited.details.challengeAnswer1 = "blue";
        edited.details.challengeAnswer2 = "cat";
        edited.details.detailsText53 = "x53";
        edited.contactPreferences[2] = false;
        edited.nationalRegNumber = "85030512478";
    }
};

// The hand-written peer: the same items appended field by field.
class Appender
{
public:
    explicit Appender(std::string& out_) : out(out_) {}
    Appender& byte(uint8_t v)
    {
        out.push_back(static_cast<char>(v));
        return *this;
    }
    Appender& i16(uint16_t v) { return byte(v >> 8).byte(v & 0xFF); }
    Appender& i32(uint32_t v) { return i16(v >> 16).i16(v & 0xFFFF); }
    Appender& str(const PString& s) { return str(s.c_str()); }
    Appender& str(const char* s)
    {
        out.append(s, strlen(s) + 1);
        return *this;
    }
    Appender& date(const CommSrvDate& d) { return i16(d._year).byte(d._month).byte(d._day); }
    // INT32 bit, 0xFF and the length patched in once the item's fields are written.
    size_t open(uint32_t bit)
    {
        i32(bit).byte(0xFF).i32(0);
        return out.size();
    }
    void close(size_t start)
    {
        const uint32_t n = static_cast<uint32_t>(out.size() - start);
        for (int i = 0; i < 4; ++i)
            out[start - 4 + i] = static_cast<char>(n >> (24 - 8 * i));
    }
    Appender& property(int32_t id, int32_t number, const PString& text)
    {
        i32(static_cast<uint32_t>(id)).i32(static_cast<uint32_t>(number)).str(text);
        out.append(8, '\0');
        return *this;
    }

private:
    std::string& out;
};

// The items of the mask in the composer's order (every field differs), then the snapshot.
inline void appendByHand(std::string& out, const UserAccount& e, uint32_t mask = 0xFFFFFFFF)
{
    out.clear();
    Appender a(out);
    const UserAccountDetails& d = e.details;
    size_t at = 0;
    if (mask & 0x1) {
        at = a.open(0x1);
        a.str(e.street).str("").str(e.city).str(e.state).str(e.country).str(e.postalCode).close(at);
    }
    if (mask & 0x2) {
        at = a.open(0x2);
        a.str(e.email).close(at);
    }
    if (mask & 0x4) {
        at = a.open(0x4);
        a.str(e.newPassword).close(at);
    }
    if (mask & 0x800000) {
        at = a.open(0x800000);
        a.str(d.challengeAnswer1).str(d.challengeAnswer2).str(e.nationalRegNumber).close(at);
    }
    if (mask & 0x8) {
        at = a.open(0x8);
        a.byte(2).i32(static_cast<uint32_t>(e.picture.size()));
        out.append(reinterpret_cast<const char*>(e.picture.ptr()), e.picture.size());
        a.close(at);
    }
    if (mask & 0x20) {
        at = a.open(0x20);
        a.str("33320000000 12").close(at);
    }
    if (mask & 0x2000) {
        at = a.open(0x2000);
        a.str("33698765432").close(at);
    }
    if (mask & 0x100000) {
        at = a.open(0x100000);
        a.byte(1).close(at);
    }
    if (mask & 0x400) {
        at = a.open(0x400);
        a.i16(e.dateOfBirth._year).byte(e.dateOfBirth._month).byte(e.dateOfBirth._day).close(at);
    }
    if (mask & 0x1000) {
        at = a.open(0x1000);
        a.str(e.gender).close(at);
    }
    if (mask & 0x40)
        a.close(a.open(0x40));
    if (mask & 0x80) {
        at = a.open(0x80);
        a.str(e.firstName).str(e.lastName).close(at);
    }
    if (mask & 0x200) {
        at = a.open(0x200);
        a.i32(8).property(11, 0, d.detailsText11).property(9, 0, d.detailsText9).property(11, 0, d.placeOfBirth);
        a.property(33, 0, d.documentNumber).property(43, 0, d.profession);
        a.property(29, d.challengeQuestion1, d.challengeAnswer1).property(30, d.challengeQuestion2, d.challengeAnswer2);
        a.property(53, 0, d.detailsText53).close(at);
    }
    if (mask & 0x1000000) {
        at = a.open(0x1000000);
        a.byte(e.contactPreferences[1]).byte(e.contactPreferences[2]).byte(e.contactPreferences[3]).close(at);
    }
    if (mask & 0x100) {
        at = a.open(0x100);
        a.str(e.nationalRegNumber).close(at);
    }
    at = a.open(0x10000);
    a.str(e.firstName).str(e.lastName).str(e.gender).str(e.street).str(e.city).str(e.state).str(e.country);
    a.str(e.postalCode).date(e.dateOfBirth).str(d.placeOfBirth).str("").str("").str("").str("33698765432");
    a.str(e.email).str(e.nationalRegNumber).i32(0).str(d.documentNumber).date(e.dateOfBirth).str("").i32(0);
    a.i32(0).i32(0).i32(0).str(d.profession).close(at);
}

} // namespace benchuserinfo

#endif
