#pragma once

#include <QString>
#include <QWidget>

// The licences window's content: tessora's own licence, the GNU GPL version 3 or later, with its full
// text read from the system, then the software it relies on and under which terms, and the product
// line at the bottom. It takes no model and changes nothing. GUI thread only.

class QLabel;
class QScrollArea;

namespace tessora {

class LicensesView : public QWidget {
    Q_OBJECT

public:
    // Where Debian keeps the text of the GNU GPL version 3.
    static QString defaultLicenseTextPath();

    // Opens at once; the licence text is read from `licenseTextPath` in the background and shown when
    // it is there.
    explicit LicensesView(const QString& licenseTextPath = defaultLicenseTextPath(),
                          QWidget* parent = nullptr);

    // The file's text; the empty text when it is missing, unreadable or not UTF-8, with nothing
    // reported. Any thread.
    static QString readLicenseText(const QString& path);

    // True once the background read has ended and its text (perhaps empty) is shown.
    bool isLicenseTextLoaded() const { return licenseTextLoaded_; }

signals:
    void licenseTextLoaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* scroll_ = nullptr;
    QLabel* licenseText_ = nullptr;
    bool licenseTextLoaded_ = false;
};

// Shows the one licences window, titled "Lizenzen": made on first use, brought to the front when it is
// open already; Esc and Strg+W close it (closeWithKeys), and a closed window is deleted.
LicensesView* showLicensesWindow();

}  // namespace tessora
