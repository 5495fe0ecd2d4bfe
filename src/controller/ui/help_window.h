#pragma once

// The suite's help window: the local help pages in a browser with back, forward, contents and a
// search through every page.

#include <QUrl>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;
class QToolButton;

namespace vb::controller
{

class THelpWindow : public QWidget
{
public:
    // `helpFolder`: the folder of the help pages (index.html is the contents).
    explicit THelpWindow(QString helpFolder, QWidget *parent = nullptr);

    // Shows a local page and brings the window up.
    void ShowPage(const QUrl &page);
    QUrl CurrentPage() const;
    // Lists the pages whose text holds every word of `query`, best first.
    void Search(const QString &query);

private:
    QString m_helpFolder;
    QTextBrowser *m_browser;
    QToolButton *m_back;
    QToolButton *m_forward;
    QLineEdit *m_search;
    QListWidget *m_results;
};

} // namespace vb::controller
