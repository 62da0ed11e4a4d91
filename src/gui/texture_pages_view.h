#pragma once

#include <QWidget>
#include <string>

class QLabel;
class QListView;
class QSplitter;

namespace ardunel {

// The texture pages of one level as pictures: a grid of thumbnails, each with its page number
// and how full it is, and the selected page at its own size. A level has hundreds of pages,
// so a page is drawn only when its thumbnail comes into view, and the thumbnails drawn are kept
// for a while. A directory or pages that cannot be shown give one line of text instead.
class TexturePagesView : public QWidget {
public:
    explicit TexturePagesView(QWidget* parent = nullptr);
    ~TexturePagesView() override;
    TexturePagesView(const TexturePagesView&) = delete;
    TexturePagesView& operator=(const TexturePagesView&) = delete;

    // Reads the texture directory and lays the pages out; false when they cannot be shown, with
    // the reason in the summary line. The files stay open for the pictures until the next call
    // or the view's end.
    bool ShowLevel(const std::string& pidPath, const std::string& swpPath);

    // The pages listed, 0 when none can be shown.
    int PageCount() const;
    // How many page pictures were drawn so far, thumbnails and large views alike.
    int PagesDrawn() const;

    // The totals of the pages, or the reason they cannot be shown.
    QLabel& Summary() { return *summary_; }
    QListView& Thumbnails() { return *thumbnails_; }
    QLabel& LargePage() { return *largePage_; }
    QLabel& PageCaption() { return *pageCaption_; }

private:
    struct Level;
    class PageModel;

    void ShowProblem(const QString& text);
    void ShowPage(int page);

    PageModel* model_;
    QLabel* summary_;
    QSplitter* panes_;
    QListView* thumbnails_;
    QLabel* largePage_;
    QLabel* pageCaption_;
};

} // namespace ardunel
