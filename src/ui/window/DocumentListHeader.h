#pragma once

#include <QComboBox>
#include <QWidget>

#include "model/AppState.h"
#include "ui/window/BusyIndicator.h"
#include "ui/window/TextLabel.h"

namespace tessora {

// The head of the document list: the scope's title and subtitle (or those of the running search), a
// spinner while the classifier model is rebuilt, and the menu of the sort order, or of the search filter
// while a search runs, 138 wide unless a narrow column needs their room for the title. Choosing a filter
// stores it and searches again, also when it is the current one.
// refresh() shows the model's current values. GUI thread only.
class DocumentListHeader : public QWidget {
    Q_OBJECT

public:
    explicit DocumentListHeader(AppState& state, QWidget* parent = nullptr);
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitMenus();

    AppState& state_;
    TextLabel* title_ = nullptr;
    TextLabel* subtitle_ = nullptr;
    BusyIndicator* spinner_ = nullptr;
    QComboBox* filter_ = nullptr;
    QComboBox* sort_ = nullptr;
};

}  // namespace tessora
