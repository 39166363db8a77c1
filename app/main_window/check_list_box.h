// The field list's check list: sorted names with check marks, laid out in columns.
#pragma once

#include <QListWidget>

namespace sorrelby {

/// A sorted list of names with check marks, laid out in columns as a multi-column list box: each
/// column a fixed share of the list's width, items flowing down a column and on to the next, the
/// list scrolling sideways when the columns overflow it.
class CheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CheckListBox(QWidget* parent = nullptr);
    ~CheckListBox() override;

    void setColumns(int columns);
    int columns() const { return m_columns; }
    /// Item height at the current font; it follows the font when the font is scaled.
    void setItemHeight(int pixels);
    int itemHeight() const;

    /// Adds an unchecked item in its sorted place; equal names stay separate items.
    void addName(const QString& name);
    /// Replaces every item by unchecked items of these names, sorted.
    void setNames(const QStringList& names);
    bool isChecked(int index) const;
    void setChecked(int index, bool checked);
    int checkedCount() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateGrid();
    void updateScrollBar();

    int m_columns = 1;
    int m_designItemHeight = 14;
    int m_designFontPixels = 12;
};

} // namespace sorrelby
