#pragma once

// One page of the help: the topic's header, its sections with their blocks, links to the previous and
// the next topic and the version line, in a vertical scroll area. A page shows one topic for its whole
// life; the help window builds a new page, which starts at its top, for every other topic. GUI thread.

#include <QScrollArea>
#include <functional>
#include <optional>

#include "ui/help/HelpModel.h"

namespace tessora {

class HelpTopicView : public QScrollArea {
    Q_OBJECT

public:
    // `open` is called with a topic id when the previous or next button is pressed.
    HelpTopicView(const HelpTopic& topic, std::function<void(const QString&)> open,
                  QWidget* parent = nullptr);

    const QString& topicID() const { return m_topicID; }

    struct Neighbours {
        std::optional<HelpTopic> previous;
        std::optional<HelpTopic> next;
    };
    // The topics before and after the one with the id in `topics` (all of the manual by default, not
    // only those a search leaves visible, so neighbours cross group borders); both absent for an
    // unknown id.
    static Neighbours neighbours(const QString& topicID,
                                 const QList<HelpTopic>& topics = HelpLibrary::topics());

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitContent();

    QString m_topicID;
};

}  // namespace tessora
