#pragma once
// gx::test::BatchingScript: drives the batching hooks as a prepared container's visit would, from record lists
// written as text ("a b 128 s 64 c 32"), and keeps the log of what ran.

#include "gx/scene/draw_order_merger.h"
#include "gx/base/vector.h"
#include "gx/scene/node.h"

#include <cctype>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace gx::test {

// A node whose draw writes its name to the shared run log.
class LoggingNode : public Node
{
public:
    LoggingNode(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void draw(Renderer*, const Mat4&, uint32_t) override { m_log->push_back(m_name); }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

class BatchingScript
{
public:
    struct Child
    {
        std::string name;
        bool item;
        std::string records;
    };

    BatchingScript() = default;
    // Nothing may stay open or pending for the next test.
    ~BatchingScript() { m_batching->endFrame(); }
    BatchingScript(const BatchingScript&) = delete;
    BatchingScript& operator=(const BatchingScript&) = delete;

    Node* node(const std::string& name)
    {
        auto* n = new LoggingNode(name, &m_log);
        m_nodes.pushBack(n);
        n->release();
        return n;
    }

    // Records the tokens of text for owner: numbers are callbacks of that kind logging "<kind><owner>(i,c)",
    // anything else is a draw logging "<token><owner>".
    void record(const std::string& owner, const std::string& text)
    {
        std::istringstream in(text);
        std::string token;
        while (in >> token) {
            if (std::isdigit(static_cast<unsigned char>(token[0]))) {
                const int kind = std::stoi(token);
                const std::string tag = token + owner;
                m_batching->recordCallback(node(tag), kind, [this, tag](int index, int count) {
                    m_log.push_back(tag + "(" + std::to_string(index) + "," + std::to_string(count) + ")");
                });
            } else {
                m_batching->recordDraw(node(token + owner), 0);
            }
        }
    }

    // Prepares a container with the item children, visits every child in order recording its text, and ends the
    // visit. Returns the completion flag (-1 when the completion was not called).
    int visit(const std::vector<Child>& children, int hint = 1, Node* container = nullptr)
    {
        if (!container)
            container = node("container");
        Vector<Node*> items;
        std::map<std::string, Node*> byName;
        for (const Child& child : children) {
            byName[child.name] = node(child.name);
            if (child.item)
                items.pushBack(byName[child.name]);
        }
        auto flag = std::make_shared<int>(-1);
        m_batching->prepare(nullptr, hint, container, items, [flag](bool replayed) { *flag = replayed ? 1 : 0; });
        m_batching->beginVisit(container);
        for (const Child& child : children) {
            m_batching->selectList(byName[child.name]);
            m_batching->beginVisit(byName[child.name]);
            record(child.name, child.records);
            m_batching->endVisit(byName[child.name]);
        }
        m_batching->endVisit(container);
        return *flag;
    }

    std::string runLog() const
    {
        std::string text;
        for (const std::string& entry : m_log)
            text += (text.empty() ? "" : " ") + entry;
        return text;
    }

    DrawOrderMerger* m_batching = DrawOrderMerger::getInstance();
    std::vector<std::string> m_log;
    Vector<Node*> m_nodes;
};

} // namespace gx::test
