#include "octree/AsyncNodeLoader.h"

#include "octree/OctreeHierarchy.h"
#include "octree/OctreeLoader.h"
#include "octree/RequestQueue.h"
#include "platform/ThreadPriority.h"

#include <QThread>
#include <QtGlobal>

namespace korvane {

struct AsyncNodeLoader::Private {
    Private(OctreeLoader* l, OctreeHierarchy* h)
        : loader(l)
        , hierarchy(h)
    {
    }

    OctreeLoader* loader;
    OctreeHierarchy* hierarchy;
    QThread thread;
    RequestQueue<std::string> requests;
};

AsyncNodeLoader::AsyncNodeLoader(OctreeLoader* loader, OctreeHierarchy* hierarchy, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>(loader, hierarchy))
{
    d->thread.setObjectName(QStringLiteral("NodeLoader"));
    // The object keeps its Qt parent on the creating thread; the loop runs
    // on the thread through a direct connection to its started signal.
    connect(&d->thread, &QThread::started, this, &AsyncNodeLoader::OnThreadStarted, Qt::DirectConnection);
}

AsyncNodeLoader::~AsyncNodeLoader()
{
    Stop();
}

void AsyncNodeLoader::Start()
{
    if (d->thread.isRunning())
        return;
    d->requests.Start();
    d->thread.start(QThread::InheritPriority);
}

void AsyncNodeLoader::Stop()
{
    if (!d->thread.isRunning())
        return;
    d->requests.Stop();
    d->thread.quit();
    d->thread.wait();
}

bool AsyncNodeLoader::IsRunning() const
{
    return d->thread.isRunning();
}

void AsyncNodeLoader::RequestNode(const std::string& name)
{
    d->requests.Push(name);
}

void AsyncNodeLoader::RequestNodes(std::span<const OctreeNode* const> nodes)
{
    d->requests.PushAll(nodes, [](const OctreeNode* node) -> const std::string& { return node->name; });
}

void AsyncNodeLoader::OnThreadStarted()
{
    // Every open cloud has a loader: with a hundred of them decoding, the
    // window's threads would get a hundredth of the processor each.
    platform::RunBelowWindowPriority();
    // Tests stand in for a slow disk or a busy machine with a pause before
    // each node.
    const int delayMs = qEnvironmentVariableIntValue("KORVANE_DEBUG_NODE_LOAD_DELAY_MS");
    while (const std::optional<std::string> name = d->requests.TakeNewest()) {
        if (delayMs > 0)
            QThread::msleep(static_cast<unsigned long>(delayMs));
        NodeMeshDataPtr mesh;
        const OctreeNode* node = d->hierarchy ? d->hierarchy->FindNode(*name) : nullptr;
        if (node && d->loader)
            mesh = d->loader->LoadNode(*node);
        emit NodeMeshLoaded(*name, mesh);
    }
}

} // namespace korvane
