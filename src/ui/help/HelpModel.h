#pragma once

// The built-in manual as values: groups of topics, topics of sections, sections of typed blocks. Every
// text is a HelpText, a run of spans, so that the menu commands, shortcuts and settings labels the
// manual quotes stay structured values beside the prose and can be checked against the real menus and
// settings window. All types are immutable values; they compare equal and hash by all their fields.
// Pure data and functions: any thread may use them.

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

namespace tessora {

// A command of the menu bar as the manual quotes it: the menu's title, the item's title (empty when
// the manual names the menu itself) and the shortcut as the manual shows it, which is how the menu
// shows it ("Strg+Umschalt+O"), empty when the manual quotes none.
struct HelpMenuCommand {
    QString menu;
    QString item;
    QString shortcut;

    bool operator==(const HelpMenuCommand&) const = default;
};

// A label of the settings window as the manual quotes it: the tab's label and the labels below it in
// the order the manual names them (a section, then a control); an empty path quotes the tab itself.
struct HelpSettingsLabel {
    QString tab;
    QStringList path;

    bool operator==(const HelpSettingsLabel&) const = default;
};

// One piece of a help text: plain prose, or a quoted menu command, shortcut or settings label together
// with the exact text shown for it. A view's own command (the PDF preview's zoom) is not in the menu
// bar: its span names it with the menu left empty, and its keys are taken from the table the view is
// built from.
struct HelpSpan {
    enum class Kind { plain, menuCommand, settingsLabel, viewCommand };

    Kind kind = Kind::plain;
    QString text;               // as shown to the reader
    HelpMenuCommand command;    // menuCommand and viewCommand only
    HelpSettingsLabel setting;  // settingsLabel only

    HelpSpan() = default;
    HelpSpan(const char* plainText) : text(QString::fromUtf8(plainText)) {}
    HelpSpan(const QString& plainText) : text(plainText) {}

    bool operator==(const HelpSpan&) const = default;
};

// A paragraph, item, heading or table cell: spans shown one after the other.
class HelpText {
public:
    HelpText() = default;
    HelpText(const char* plainText) : m_spans{HelpSpan(plainText)} {}
    HelpText(const QString& plainText) : m_spans{HelpSpan(plainText)} {}
    HelpText(const HelpSpan& span) : m_spans{span} {}
    HelpText(std::initializer_list<HelpSpan> spans) : m_spans(spans) {}
    explicit HelpText(QList<HelpSpan> spans) : m_spans(std::move(spans)) {}

    const QList<HelpSpan>& spans() const { return m_spans; }
    // The text as the reader sees it.
    QString plain() const;

    bool operator==(const HelpText&) const = default;

private:
    QList<HelpSpan> m_spans;
};

// One row of a help table: the left column (a command, shortcut, setting or query example) and its
// explanation.
struct HelpRow {
    HelpText key;
    HelpText value;

    bool operator==(const HelpRow&) const = default;
};

// One block of a section.
struct HelpBlock {
    enum class Kind { text, steps, bullets, table, tip, warning };

    Kind kind = Kind::text;
    QList<HelpText> items;  // text, tip, warning: exactly one; steps, bullets: the items in order
    QList<HelpRow> rows;    // table only, in order

    static HelpBlock text(HelpText paragraph) { return {Kind::text, {std::move(paragraph)}, {}}; }
    static HelpBlock steps(QList<HelpText> items) { return {Kind::steps, std::move(items), {}}; }
    static HelpBlock bullets(QList<HelpText> items) { return {Kind::bullets, std::move(items), {}}; }
    static HelpBlock table(QList<HelpRow> rows) { return {Kind::table, {}, std::move(rows)}; }
    static HelpBlock tip(HelpText hint) { return {Kind::tip, {std::move(hint)}, {}}; }
    static HelpBlock warning(HelpText hint) { return {Kind::warning, {std::move(hint)}, {}}; }

    bool operator==(const HelpBlock&) const = default;
};

// A table block whose rows are the pairs in order: the content writes its tables with it.
HelpBlock rows(std::initializer_list<std::pair<HelpText, HelpText>> pairs);

struct HelpSection {
    HelpText heading;
    QList<HelpBlock> blocks;

    bool operator==(const HelpSection&) const = default;
};

// One page of the help.
struct HelpTopic {
    QString id;      // unique over all topics
    QString title;   // page title and sidebar label
    QString symbol;  // symbol name of the topic's icon (mapped onto a theme icon by the viewer)
    HelpText intro;  // one sentence under the title
    QList<HelpSection> sections;

    // True when every white-space separated word of the query is contained, ignoring case and
    // diacritics, in at least one of the topic's texts (title, intro, headings, blocks; not id or
    // symbol). A query without words matches every topic.
    bool matches(const QString& query) const;

    bool operator==(const HelpTopic&) const = default;
};

// One sidebar section of topics.
struct HelpGroup {
    QString id;
    QString title;
    QList<HelpTopic> topics;
};

size_t qHash(const HelpSpan& span, size_t seed = 0);
size_t qHash(const HelpText& text, size_t seed = 0);
size_t qHash(const HelpRow& row, size_t seed = 0);
size_t qHash(const HelpBlock& block, size_t seed = 0);
size_t qHash(const HelpSection& section, size_t seed = 0);
size_t qHash(const HelpTopic& topic, size_t seed = 0);

namespace HelpLibrary {

// The four groups of the manual of this build, made on first use and kept for the life of the process.
const QList<HelpGroup>& groups();

// All topics of all groups, in group order and within a group in topic order.
QList<HelpTopic> topics();

}  // namespace HelpLibrary

}  // namespace tessora
