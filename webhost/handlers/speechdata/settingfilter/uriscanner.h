#pragma once

#include <QStringView>

#include <utility>
#include <vector>

namespace kandril {

/*
 * The places of a text that hold the passwords of its URIs, read forwards once, one part of
 * one URI at a time (passwordforms.h says which forms and how each is read). Every place is
 * a range [first, last) of the text; the ranges come in order and never overlap.
 */
class UriScanner
{
public:
    using Ranges = std::vector<std::pair<int, int>>;

    explicit UriScanner(QStringView text)
        : m_text(text)
    { }

    Ranges scan();

private:
    enum class Part { None, Authority, Path, Query, Fragment, SipUser, SipPassword };

    // Begins a new URI at the scheme's ":" when one begins there; the position after it.
    int begin(int colon, int scheme, bool wholeScheme);
    void step(int at, char16_t c);
    void stepAuthority(int at, char16_t c);
    // Whether a scheme may begin a new URI in the part being read.
    bool mayBegin() const;
    void beginAuthority(int at, bool special);
    // Ends the URI being read at the position.
    void end(int at);
    void endAuthority();
    void beginParameter(int at);
    void endParameter(int at);
    void drop(int first, int last);

    const QStringView m_text;
    Ranges m_ranges;
    Part m_part = Part::None;

    // The authority: its first ":" and last "@", and how what stands in it so far reads.
    int m_colon = -1;
    int m_at = -1;
    // http, https, ftp, ws, wss or file, whose authority "\" ends as it ends a host.
    bool m_special = false;
    // Read so far as a host, or a host and a port: no ":" yet (but in an IPv6 literal's
    // brackets), or only digits after it.
    bool m_hostSoFar = true;
    bool m_afterColon = false;
    bool m_inBrackets = false;
    // Where a host would begin: the authority's start, or just after an "@".
    int m_hostStart = 0;
    // Ended as a host: what follows is no userinfo, and a URI may begin in it.
    bool m_hostOnly = false;

    // Where the SIP user begins.
    int m_user = 0;
    // The query's parameter being read: where it begins, its "=", and whether its name is
    // a secret's.
    int m_parameter = 0;
    int m_equals = -1;
    bool m_secretValue = false;
};

} // namespace kandril
