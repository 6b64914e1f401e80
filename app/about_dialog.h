// The About box: the product title with its build, and a button with the maker's host name
// that opens the maker's home page.
#pragma once

#include <QDialog>

#include "resources/about_box_controls.h"

namespace kettrik {

class CMainDialog;

class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    CAboutDialog(CMainDialog& owner, const QString& productTitleWithBuild);

    const Ui::AboutBox& Controls() const { return ui_; }

private:
    void ConnectSignals();
    void OnWebButton();

    CMainDialog& owner_;
    Ui::AboutBox ui_;
};

} // namespace kettrik
