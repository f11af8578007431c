// The model's panels on the desktop. Texts from the library (group and document names) reach the
// dialogs' labels, so every label shows plain text: a name that looks like markup stays a name.
#include "app/WidgetPanels.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/Log.h"
#include "storage/Formatting.h"
#include "ui/window/PanelPlacementRun.h"

namespace tessora {

namespace {

// Long enough for a file manager that D-Bus first has to start.
constexpr int fileManagerTimeoutMs = 10000;

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The file dialog's columns of size and date as the program writes sizes and dates everywhere else,
// in its own locale: the file system model formats both with the system's locale instead.
class ProgramLocaleColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        enum Column { size = 1, modified = 3 };
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != size && index.column() != modified))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        if (index.column() == size)
            return files->isDir(file) ? QString() : Formatting::fileSize(files->size(file));
        const QDateTime changed = files->lastModified(file);
        return changed.isValid() ? Formatting::dateTime(changed.toSecsSinceEpoch()) : QString();
    }
};

// Qt's own file dialog (never the platform's, which the program's locale does not reach), with the
// program's title and cancel button.
void prepare(QFileDialog& dialog, const QString& title) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ProgramLocaleColumns(&dialog));
    dialog.setWindowTitle(title);
    dialog.setLabelText(QFileDialog::Reject, WidgetPanels::cancelButton);
    // Qt measures the columns of size, type and date for English texts and opens the dialog small: the
    // program's texts are longer, so each column gets room for its widest usual text and its header, and
    // the dialog room for the columns.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        const QFontMetrics metrics(view->font());
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        const QString widest[] = {
            Formatting::fileSize(999'900'000), QStringLiteral("PDF-Dokument"),
            Formatting::dateTime(QDateTime(QDate(2024, 12, 28), QTime(23, 58)).toSecsSinceEpoch())};
        for (int column = 1; column <= 3; ++column)
            header->resizeSection(column, std::max(header->sectionSizeHint(column),
                                                   metrics.horizontalAdvance(widest[column - 1]) + margins));
    }
    dialog.resize(dialog.sizeHint().expandedTo(QSize(860, 540)));
}

}  // namespace

WidgetPanels::WidgetPanels() : WidgetPanels(Options()) {}

WidgetPanels::WidgetPanels(Options options) : options_(std::move(options)) {}

QStringList WidgetPanels::runOpenPanel(const OpenPanel& panel) {
    QFileDialog dialog(PanelPlacement::workingWindow());
    prepare(dialog, panel.message);
    dialog.setLabelText(QFileDialog::Accept, panel.prompt);
    if (panel.canChooseFolders && !panel.canChooseFiles) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(panel.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                         : QFileDialog::ExistingFile);
    }
    // Left to itself the dialog opens in the program's working folder, which means nothing to the user.
    dialog.setDirectory(panel.startFolder ? *panel.startFolder : QDir::homePath());
    if (!panel.nameFilters.isEmpty()) dialog.setNameFilters(panel.nameFilters);
    if (PanelPlacement::run(dialog, options_.replacementDelay) != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

std::optional<QString> WidgetPanels::runSavePanel(const SavePanel& panel) {
    QFileDialog dialog(PanelPlacement::workingWindow());
    prepare(dialog, panel.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Sichern"));
    // A read-only dialog offers no new folder.
    dialog.setOption(QFileDialog::ReadOnly, !panel.canCreateFolders);
    dialog.selectFile(panel.nameFieldValue);
    if (PanelPlacement::run(dialog, options_.replacementDelay) != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

bool WidgetPanels::confirm(const Confirmation& alert) {
    QMessageBox box(alert.destructive ? QMessageBox::Warning : QMessageBox::Question,
                    QGuiApplication::applicationDisplayName(), alert.message, QMessageBox::NoButton,
                    PanelPlacement::workingWindow());
    box.setInformativeText(alert.informativeText);
    for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    QPushButton* confirming = box.addButton(
        alert.confirmButton, alert.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    QPushButton* cancelling = box.addButton(cancelButton, QMessageBox::RejectRole);
    box.setDefaultButton(confirming);
    box.setEscapeButton(cancelling);
    box.exec();
    return box.clickedButton() == confirming;
}

std::optional<QString> WidgetPanels::prompt(const TextPrompt& alert) {
    QDialog dialog(PanelPlacement::workingWindow());
    // Named for what it asks, as every other window of the program is, not for the program alone.
    dialog.setWindowTitle(alert.title.isEmpty() ? alert.message : alert.title);
    auto* layout = new QVBoxLayout(&dialog);
    QLabel* message = plainLabel(alert.message, &dialog);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    if (!alert.informativeText.isEmpty()) layout->addWidget(plainLabel(alert.informativeText, &dialog));

    auto* field = new QLineEdit(alert.text, &dialog);
    if (alert.fieldSize.isValid()) field->setFixedSize(alert.fieldSize);
    field->selectAll();
    layout->addWidget(field);

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* confirming = buttons->addButton(alert.confirmButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancelButton, QDialogButtonBox::RejectRole);
    confirming->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    field->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return field->text();
}

namespace {

// The start of a failure's message: what could not be done with the file or folder.
QString couldNot(const QFileInfo& item, const char* what) {
    return (item.isDir() ? QStringLiteral("Der Ordner konnte nicht ")
                         : QStringLiteral("Die Datei konnte nicht ")) +
           QString::fromUtf8(what) + QStringLiteral(": ");
}

const QString noProgram = QStringLiteral("Auf diesem System ist kein Programm dafür eingerichtet.");

void report(const std::function<void(const QString&)>& failureReport, const QString& message) {
    if (failureReport)
        failureReport(message);
    else
        qWarning("tessora: %s", qPrintable(message));
}

}  // namespace

void WidgetPanels::setFailureReport(std::function<void(const QString& message)> report) {
    failureReport_ = std::move(report);
}

void WidgetPanels::fail(const QString& message) const { report(failureReport_, message); }

void WidgetPanels::revealInFileManager(const QString& path) {
    const QFileInfo file(path);
    const QUrl folder = QUrl::fromLocalFile(file.absolutePath());
    const QString failure = couldNot(file, "im Dateimanager gezeigt werden");
    if (!options_.bus.isConnected()) {
        if (!options_.openURL(folder))
            fail(failure + QStringLiteral("Es ist kein Dateimanager erreichbar, und ") +
                 QStringLiteral("kein Programm kann den Ordner öffnen."));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file.absoluteFilePath()).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(options_.bus.asyncCall(call, fileManagerTimeoutMs), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, failure, open = options_.openURL, failed = failureReport_] {
                         // The answer may come after these panels are gone: it takes copies.
                         if (watcher->isError() && !open(folder)) {
                             // The bus's account is English: the log keeps it.
                             qCWarning(desktopLog).noquote()
                                 << "no file manager showed" << folder.toLocalFile() << "-"
                                 << watcher->error().name() << watcher->error().message();
                             report(failed,
                                    failure + QStringLiteral("Kein Dateimanager hat geantwortet, und "
                                                             "kein Programm kann den Ordner öffnen."));
                         }
                         watcher->deleteLater();
                     });
}

void WidgetPanels::openWithDefaultApplication(const QString& path) {
    const QFileInfo item(path);
    if (!options_.openURL(QUrl::fromLocalFile(item.absoluteFilePath())))
        fail(couldNot(item, "geöffnet werden") + noProgram);
}

void WidgetPanels::showBlockingProgress(const QString& title, const std::function<void()>& wait) {
    QProgressDialog notice(PanelPlacement::workingWindow());
    notice.setWindowTitle(QGuiApplication::applicationDisplayName());
    notice.setWindowModality(Qt::WindowModal);
    notice.setLabelText(title);
    notice.setCancelButton(nullptr);
    notice.setRange(0, 0);  // a busy bar: the work's length is unknown
    notice.setAutoClose(false);
    notice.setAutoReset(false);
    notice.setMinimumDuration(0);
    notice.setMinimumWidth(360);
    notice.show();
    wait();
    notice.close();
}

}  // namespace tessora
