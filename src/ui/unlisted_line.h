#pragma once

#include <QLabel>

#include <filesystem>
#include <vector>

// The muted line under a status that names the folders a walk could not list, so that a user who
// searches a tree knows what was not searched. Hidden while there are none.
class UnlistedLine final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnlistedLine)

public:
    // The folders that the tool tip names, at most.
    static constexpr std::size_t TOOLTIP_FOLDERS = 100;

    explicit UnlistedLine(QWidget *parent);

    // "{k} dossier(s) illisible(s) ignoré(s) : {first}", " …" after it when there are more; the
    // tool tip names the first TOOLTIP_FOLDERS, one a line.
    void show_folders(const std::vector<std::filesystem::path> &folders);
    const std::vector<std::filesystem::path> &folders() const { return folders_; }

    // A long path gives up width rather than widen the window: it is cut in its middle with "…"
    // (the text stays whole, and the tool tip names the folder whole).
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<std::filesystem::path> folders_;
};
