#pragma once

// The text date window: gives the selected texts one date at a chosen precision (delicacy),
// or dates many texts at once from an auto-date file (lines: name without extension, a tab,
// the date). The choose-texts window connects the two events each time it opens the window.
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui
{
class TFormTextFileDateAndTime;
}

namespace vb::textselection
{

class TFormTextFileDateAndTime : public QWidget
{
    Q_OBJECT
public:
    explicit TFormTextFileDateAndTime(QWidget *parent = nullptr);
    ~TFormTextFileDateAndTime() override;

    std::function<void(const QString &file)> OnAutoDate;
    std::function<void(double julian)> OnChangeNotify;
    std::function<void(int context)> OnHelp;

    int plotbasis() const { return m_plotbasis; }
    // The date the boxes give now (Julian scale).
    double ComposedDate() const;
    void DelicacyChanged();
    void Change();
    void AutoDate();

private:
    std::unique_ptr<Ui::TFormTextFileDateAndTime> ui;
    int m_plotbasis = 0;
};

} // namespace vb::textselection
