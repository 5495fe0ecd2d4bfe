/*
 * Shows local HTML help in a top-level window. A text browser loads the pages; back and forward
 * buttons follow the browser's history, and the contents button opens index.html from the help
 * folder. The search box scans every page in that folder and ranks them. Results are list items
 * that carry the page URL under Qt::UserRole, and activating or clicking one loads that page.
 */
#include "controller/ui/help_window.h"

#include "runtime/file_contents.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vb::controller
{

// Qt::Window makes this a separate top-level window even when it has a parent; the child widgets
// are parented to it and go with it.
THelpWindow::THelpWindow(QString helpFolder, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_helpFolder(std::move(helpFolder))
    , m_browser(new QTextBrowser(this))
    , m_back(new QToolButton(this))
    , m_forward(new QToolButton(this))
    , m_search(new QLineEdit(this))
    , m_results(new QListWidget(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Verbarium Tools Help"));
    m_browser->setObjectName(QStringLiteral("TextBrowserHelp"));
    m_browser->setAccessibleName(QStringLiteral("Help page"));
    // External links open in the desktop browser instead of inside the help view.
    m_browser->setOpenExternalLinks(true);
    // Relative links and images in a page resolve against the help folder.
    m_browser->setSearchPaths({ m_helpFolder });
    m_back->setObjectName(QStringLiteral("ButtonHelpBack"));
    m_back->setText(QStringLiteral("Back"));
    m_back->setAccessibleName(QStringLiteral("Back"));
    m_forward->setObjectName(QStringLiteral("ButtonHelpForward"));
    m_forward->setText(QStringLiteral("Forward"));
    m_forward->setAccessibleName(QStringLiteral("Forward"));
    auto *contents = new QToolButton(this);
    contents->setObjectName(QStringLiteral("ButtonHelpContents"));
    contents->setText(QStringLiteral("Contents"));
    contents->setAccessibleName(QStringLiteral("Contents"));
    m_search->setObjectName(QStringLiteral("EditHelpSearch"));
    m_search->setPlaceholderText(QStringLiteral("search the help"));
    m_search->setAccessibleName(QStringLiteral("Search the help"));
    m_search->setClearButtonEnabled(true);
    m_results->setObjectName(QStringLiteral("ListHelpSearch"));
    m_results->setAccessibleName(QStringLiteral("Pages found"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(contents);
    bar->addStretch(1);
    bar->addWidget(m_search);
    auto *split = new QSplitter(this);
    split->addWidget(m_results);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(split, 1);
    resize(860, 620);

    // The buttons start disabled; the browser's availability signals then keep them in step with
    // its history.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    connect(contents, &QToolButton::clicked, this, [this] {
        ShowPage(QUrl::fromLocalFile(QDir(m_helpFolder).filePath(QStringLiteral("index.html"))));
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { Search(m_search->text()); });
    // Both keyboard activation and a single click load the result, so either opens the page.
    connect(m_results, &QListWidget::itemActivated, this,
        [this](QListWidgetItem *item) { m_browser->setSource(item->data(Qt::UserRole).toUrl()); });
    connect(m_results, &QListWidget::itemClicked, this,
        [this](QListWidgetItem *item) { m_browser->setSource(item->data(Qt::UserRole).toUrl()); });
}

void THelpWindow::ShowPage(const QUrl &page)
{
    // The page loads before the window is shown, raised and activated, so a hidden or buried help
    // window comes forward already showing it.
    m_browser->setSource(page);
    show();
    raise();
    activateWindow();
}

QUrl THelpWindow::CurrentPage() const
{
    return m_browser->source();
}

void THelpWindow::Search(const QString &query)
{
    m_results->clear();
    // Words are split on runs of whitespace; an empty or blank query leaves the list cleared and
    // the page unchanged.
    const QStringList words
        = query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    struct Found {
        int hits;
        QString title;
        QString file;
    };
    std::vector<Found> found;
    const QDir folder(m_helpFolder);
    for (const QString &name :
        folder.entryList({ QStringLiteral("*.html") }, QDir::Files, QDir::Name)) {
        QByteArray bytes;
        // Each page is read with a 4 MiB cap; any page not read as Ok is skipped.
        if (runtime::ReadRegularFile(folder.filePath(name), bytes, 4 * 1024 * 1024)
            != runtime::FileReadStatus::Ok)
            continue;
        QTextDocument doc;
        // Counting runs on the plain text, so tags and attributes never match.
        doc.setHtml(QString::fromUtf8(bytes));
        const QString text = doc.toPlainText();
        int hits = 0;
        bool all = true;
        for (const QString &w : words) {
            // Counts are case-insensitive substrings, so "tag" also counts inside "Tags".
            const int n = static_cast<int>(text.count(w, Qt::CaseInsensitive));
            all = all && n > 0;
            hits += n;
        }
        // A page is kept only when every word occurs at least once. With the query "tag file", a
        // page with 3 "tag" and 0 "file" is dropped; one with 3 and 2 scores 5.
        if (!all)
            continue;
        QString title = doc.metaInformation(QTextDocument::DocumentTitle);
        // A page without a title is listed under its file name.
        found.push_back({ hits, title.isEmpty() ? name : title, folder.filePath(name) });
    }
    // The stable sort keeps pages with equal hits in file-name order.
    std::stable_sort(
        found.begin(), found.end(), [](const Found &a, const Found &b) { return a.hits > b.hits; });
    for (const Found &f : found) {
        auto *item = new QListWidgetItem(f.title, m_results);
        item->setData(Qt::UserRole, QUrl::fromLocalFile(f.file));
    }
    // The best match loads at once.
    if (m_results->count() > 0)
        m_browser->setSource(m_results->item(0)->data(Qt::UserRole).toUrl());
}

} // namespace vb::controller
