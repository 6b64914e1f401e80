#include "app/web_links.h"

#include "product/web_addresses.h"
#include "resources/resource_ids.h"

namespace kettrik {

QString WebLinkAddress(int command) {
    struct Link {
        int Command;
        const char* Site;
        const char* Path;
    };
    static constexpr Link links[] = {
        {command::PattermoorPage, web::MakerSite, "/ptm"},
        {command::AuthorHomepage, web::MakerSite, "/"},
        {command::AuthorMusic, web::MusicSite, "/quorr/"},
        {command::AuthorSoftware, web::MakerSite, "/warez.html"},
        {command::LatestVersion, web::MakerSite, "/kettrik.html"},
        {command::SoundLibrary, web::MakerSite, "/library/"},
        {command::Chat, web::MakerSite, "/chat/"},
        {command::Documentation, web::MakerSite, "/kettrik/documentation.html"},
    };
    for (const Link& link : links) {
        if (link.Command == command) {
            return QString::fromLatin1(link.Site) + QString::fromLatin1(link.Path);
        }
    }
    return {};
}

QString WebPageAddress(const QString& address, const QString& build, int connection) {
    // An address with a query of its own (a news link may have one) gets ours after it,
    // joined by "&"; a fragment stays at the end, where it belongs.
    const qsizetype fragment = address.indexOf(QLatin1Char('#'));
    const QString base = fragment < 0 ? address : address.left(fragment);
    const QString tail = fragment < 0 ? QString() : address.mid(fragment);
    const QLatin1Char joint = base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    // QString::number never uses the locale's digits or signs.
    return base + joint + QStringLiteral("KettrikVersion=") + build + QStringLiteral("&Link=") +
           QString::number(connection) + tail;
}

} // namespace kettrik
