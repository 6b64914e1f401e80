/*
 * Shows the About box as a child of the main window. The title label gets the product title with
 * its build, OK accepts the dialog, and the web button's clicks go to the owner's OpenWebPage.
 */
#include "app/about_dialog.h"

#include "app/main_dialog.h"
#include "product/web_addresses.h"
#include "resources/resource_loader.h"

namespace kettrik {

CAboutDialog::CAboutDialog(CMainDialog& owner, const QString& productTitleWithBuild)
    : QDialog(&owner), owner_(owner) {
    // Title, system menu and close button only: unlike the main window, there is no minimize
    // button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    ui_ = BuildUi<Ui::AboutBox>(this);
    ui_.TitleText->setText(productTitleWithBuild);
    ui_.WebButton->setText(QString::fromLatin1(web::MakerHost));
    ui_.OkButton->setFocus();
    ConnectSignals();
}

void CAboutDialog::ConnectSignals() {
    connect(ui_.OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_.WebButton, &QPushButton::clicked, this, &CAboutDialog::OnWebButton);
}

// The bare host: the query follows it directly.
void CAboutDialog::OnWebButton() {
    owner_.OpenWebPage(QString::fromLatin1(web::MakerSite));
}

} // namespace kettrik
