/*
 * Wraps Tuareg plugin registration in message boxes. At startup only a fresh registration is
 * announced. The menu path forces a registration and reports every outcome. When Tuareg or its
 * plugin support is missing, it offers to open the Tuareg website. Each message is a modal box
 * that blocks the caller until it is dismissed.
 */
#include "integration/tuareg_messages.h"

#include <QMessageBox>

#include "product/web_addresses.h"

namespace kettrik {

namespace {

const char* const Greeting =
    "Hey dude/dudette!\n\n....you have TUAREG FAT Installed!!\n\nAutomatically registered "
    "Kettrik Orvalene\nas TUAREG Import and Edit plugin!\n\nENJOY :-)";
const char* const Success =
    "Successfully registered Kettrik Orvalene\nas TUAREG Import and Edit plugin!";
const char* const Failure = "Kettrik FAILED to register as a TUAREG plugin!!";
const char* const NotInstalled =
    "Tuareg apparently not Installed :-(\nWant to go to the Tuareg Website and check it out?";
const char* const WithoutPlugins =
    "Sorry you need Tuareg FAT version for plugins to work!\nWant to run off to get the udpate?";

void Tell(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const char* text) {
    QMessageBox box(icon, caption, QString::fromLatin1(text), QMessageBox::Ok, parent);
    box.exec();
}

// Uses the critical icon. Only an explicit Yes returns true, so No or closing the box counts as a
// refusal.
bool AskYes(QWidget* parent, const QString& caption, const char* text) {
    QMessageBox box(QMessageBox::Critical, caption, QString::fromLatin1(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

TuaregOutcome RegisterTuaregPluginAtStartup(QWidget* parent, const QString& caption,
                                            const TuaregPaths& paths) {
    // This call is not forced. Any outcome other than Registered passes without a message,
    // including an existing registration or a missing Tuareg.
    const TuaregOutcome outcome = RegisterTuaregPlugin(false, paths);
    if (outcome == Registered) {
        Tell(parent, QMessageBox::Information, caption, Greeting);
    }
    return outcome;
}

TuaregOutcome RegisterTuaregPluginFromMenu(QWidget* parent, const QString& caption,
                                           const TuaregPaths& paths,
                                           const WebPageOpener& openWebPage) {
    // Forced, so both plugin files are rewritten even when they already exist.
    const TuaregOutcome outcome = RegisterTuaregPlugin(true, paths);
    bool visitSite = false;
    switch (outcome) {
    case Registered:
        Tell(parent, QMessageBox::Information, caption, Success);
        break;
    case RegistrationFailed:
        Tell(parent, QMessageBox::Critical, caption, Failure);
        break;
    case TuaregNotInstalled:
        visitSite = AskYes(parent, caption, NotInstalled);
        break;
    case TuaregWithoutPlugins:
        visitSite = AskYes(parent, caption, WithoutPlugins);
        break;
    case AlreadyRegistered:
        break; // a forced registration never finds itself done
    }
    // The site opens only after a Yes, and only when an opener was supplied; an empty opener
    // silently skips it.
    if (visitSite && openWebPage) {
        openWebPage(QString::fromLatin1(web::TuaregSite));
    }
    return outcome;
}

} // namespace kettrik
