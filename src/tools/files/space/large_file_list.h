#pragma once

#include "platform/os.h"
#include "tools/files/space/large_files.h"

#include <QAbstractListModel>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The lines of the large-file finder, read-only: one per listed node of the search's tree, made
// when the view asks for it, so that thousands of files cost no text until they are seen.
class LargeFileList final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LargeFileList)

public:
    explicit LargeFileList(QObject *parent = nullptr, platform::Os os = platform::current_os());

    // Lists `nodes` of `tree`, in that order; no tree empties the list.
    void set_files(std::shared_ptr<const files::SizeTree> tree, std::vector<std::uint32_t> nodes);
    const std::shared_ptr<const files::SizeTree> &tree() const { return tree_; }
    const std::vector<std::uint32_t> &nodes() const { return nodes_; }

    // The row of a node, or -1 when it is not listed.
    int row_of(std::uint32_t node) const;
    // The file of a row, by its listed size.
    files::LargeFile file(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    platform::Os os_;
    std::shared_ptr<const files::SizeTree> tree_;
    std::vector<std::uint32_t> nodes_;
    std::vector<std::pair<std::uint32_t, int>> rows_; // (node, row), by node
};
