// The field list's check list: sorted names with check marks, in columns.
#include "app/main_window/check_list_box.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace sorrelby {

namespace {

/// Sorted by Unicode code point, upper and lower case distinct: the order in which the command line
/// takes a workbook's names too (sortAsCheckList), so both run a list in one order.
class NameItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;

    bool operator<(const QListWidgetItem& other) const override
    {
        // UTF-8 bytes order as code points do; UTF-16 units would not beyond U+FFFF.
        return text().toUtf8() < other.text().toUtf8();
    }
};

} // namespace

CheckListBox::CheckListBox(QWidget* parent)
    : QListWidget(parent)
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A name longer than its column ends in "…"; its tooltip shows the whole of it.
    setTextElideMode(Qt::ElideRight);
    setSortingEnabled(true);
    m_designFontPixels = std::max(1, font().pixelSize());
    auto changed = [this] { updateScrollBar(); };
    connect(model(), &QAbstractItemModel::rowsInserted, this, changed);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model(), &QAbstractItemModel::modelReset, this, changed);
    updateGrid();
}

CheckListBox::~CheckListBox()
{
    // The model outlives this part of the list and says so on its way out.
    disconnect(model(), nullptr, this, nullptr);
}

void CheckListBox::setColumns(int columns)
{
    m_columns = std::max(1, columns);
    updateGrid();
}

void CheckListBox::setItemHeight(int pixels)
{
    m_designItemHeight = pixels;
    m_designFontPixels = font().pixelSize() > 0 ? font().pixelSize() : 0;
    updateGrid();
}

int CheckListBox::itemHeight() const
{
    if (m_designFontPixels <= 0 || font().pixelSize() <= 0)
        return m_designItemHeight;
    return std::max(
        1, int(std::lround(double(m_designItemHeight) * font().pixelSize() / m_designFontPixels)));
}

void CheckListBox::addName(const QString& name)
{
    auto* item = new NameItem(name);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setToolTip(name);
    addItem(item);
}

void CheckListBox::setNames(const QStringList& names)
{
    clear();
    // One sort at the end rather than a sorted insertion per name.
    setSortingEnabled(false);
    for (const QString& name : names) {
        auto* item = new NameItem(name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setToolTip(name);
        addItem(item);
    }
    setSortingEnabled(true);
    sortItems(Qt::AscendingOrder);
}

bool CheckListBox::isChecked(int index) const
{
    const QListWidgetItem* it = item(index);
    return it && it->checkState() == Qt::Checked;
}

void CheckListBox::setChecked(int index, bool checked)
{
    if (QListWidgetItem* it = item(index))
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int CheckListBox::checkedCount() const
{
    int checked = 0;
    for (int i = 0; i < count(); ++i)
        checked += isChecked(i) ? 1 : 0;
    return checked;
}

void CheckListBox::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    updateGrid();
}

void CheckListBox::changeEvent(QEvent* event)
{
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGrid();
}

void CheckListBox::updateGrid()
{
    const QSize cell(std::max(1, viewport()->width() / m_columns), itemHeight());
    if (gridSize() != cell)
        setGridSize(cell);
    updateScrollBar();
}

void CheckListBox::updateScrollBar()
{
    // The list view keeps room for a sideways scroll bar whenever one may appear; like a list box,
    // use the full height for rows while every column fits.
    const int rows = std::max(1, maximumViewportSize().height() / itemHeight());
    const int columnsUsed = (count() + rows - 1) / rows;
    const auto policy = columnsUsed <= m_columns ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    if (horizontalScrollBarPolicy() != policy)
        setHorizontalScrollBarPolicy(policy);
}

} // namespace sorrelby
