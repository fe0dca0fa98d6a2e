/*
 * Serves found files to a list view as text made on demand from node numbers. set_files replaces
 * the tree, the nodes and a second array sorted by node inside one model reset, and row_of
 * searches that array to turn a node back into its row.
 */
#include "tools/files/space/large_file_list.h"

#include <algorithm>

LargeFileList::LargeFileList(QObject *parent, platform::Os os) : QAbstractListModel(parent), os_(os)
{
}

void LargeFileList::set_files(std::shared_ptr<const files::SizeTree> tree,
                              std::vector<std::uint32_t> nodes)
{
    beginResetModel();
    // file() reads each node through the tree, so nodes without a tree must go.
    if (!tree)
        nodes.clear();
    tree_ = std::move(tree);
    nodes_ = std::move(nodes);
    rows_.clear();
    rows_.reserve(nodes_.size());
    for (std::size_t row = 0; row < nodes_.size(); ++row)
        rows_.emplace_back(nodes_[row], int(row));
    std::sort(rows_.begin(), rows_.end());
    endResetModel();
}

int LargeFileList::row_of(std::uint32_t node) const
{
    // Rows start at 0, so (node, 0) sorts no later than the node's own entry; a node listed twice
    // gives its lowest row.
    const auto found = std::lower_bound(rows_.begin(), rows_.end(), std::pair(node, 0));
    return found != rows_.end() && found->first == node ? found->second : -1;
}

files::LargeFile LargeFileList::file(int row) const
{
    return files::large_file(*tree_, nodes_[std::size_t(row)]);
}

int LargeFileList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(nodes_.size());
}

QVariant LargeFileList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(nodes_.size()) ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return files::large_file_line(file(index.row()), os_);
}
