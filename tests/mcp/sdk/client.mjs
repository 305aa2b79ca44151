// Drives the MCP server with the official SDK client over Streamable HTTP:
// handshake, ping, every tool and every resource.
// Usage: node client.mjs <port> [window <project file>]
// Against the stand-in target every call must succeed. Against the real
// window ("window") the calls that need a part the window does not have may
// fail as tool errors, but every answer must be well formed, and the project,
// control, view and capture tools must succeed.
// Prints one line per step and exits non-zero on the first failure.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { dirname, join } from "node:path";

const port = Number(process.argv[2]);
if (!Number.isInteger(port) || port <= 0) {
    console.error("usage: node client.mjs <port>");
    process.exit(2);
}

const windowMode = process.argv[3] === "window";
const projectFile = process.argv[4] ?? "/tmp/project.kvp";

const ref = { cloudId: "c1", polylineIndex: 0 };
const point = (x, y, z) => ({ x, y, z });
// Arguments that pass every tool-side check, so each call reaches the target.
const calls = {
    load_file: { path: projectFile },
    save_project: {},
    // Beside the project: the export writes only files that do not exist yet.
    export_shapefile: { path: join(dirname(projectFile), "agent-export.shp") },
    set_layer: { ids: [ref], layerCode: 3 },
    delete_geometry: { ids: [ref] },
    set_selection: { ids: [] },
    arm_tool: { toolId: windowMode ? "view.logs" : "draw.polyline" },
    set_snap_mode: { mode: "3D" },
    get_widget_value: { objectName: "snap.2d" },
    set_widget_value: { objectName: "snap.3d", value: true },
    undo: {},
    redo: {},
    draw_point: { point: point(1, 2, 3), layerCode: 3 },
    draw_polyline: { points: [point(0, 0, 0), point(1, 0, 0)], layerCode: 3 },
    draw_polygon: { points: [point(0, 0, 0), point(1, 0, 0), point(1, 1, 0)], layerCode: 3 },
    run_polygon_from_polylines: { polylineIds: [ref, { cloudId: "c1", polylineIndex: 1 }], layerCode: 3 },
    cut_polygon: { polygonId: ref, cutLine: [point(-1, 0.5, 0), point(2, 0.5, 0)] },
    commit_shape: { kind: "circle", points: [point(0, 0, 0), point(1, 0, 0)], layerCode: 3 },
    set_camera: { preset: "top", fitBox: { min: [0, 0, 0], max: [100, 50, 10] } },
    set_color_mode: { mode: "elevation" },
    set_edl: { enabled: true, radius: 1.5 },
    capture_viewport: { maxWidth: 640 },
    pixels_to_world: { captureId: 1, pixels: [[10, 20]], snap: "nearestPoint" },
};

function fail(message) {
    console.error(`FAIL: ${message}`);
    process.exit(1);
}

const client = new Client({ name: "korvane-interop", version: "1.0.0" });
const transport = new StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${port}/mcp`));
await client.connect(transport);
console.log(`connected: ${JSON.stringify(client.getServerVersion())}, session ${transport.sessionId}`);

await client.ping();
console.log("ping: ok");

const { tools } = await client.listTools();
console.log(`tools: ${tools.length}`);
const names = tools.map((tool) => tool.name).sort();
const expected = Object.keys(calls).sort();
if (JSON.stringify(names) !== JSON.stringify(expected))
    fail(`tool names differ: ${names.join(",")}`);

// The tools the real window must carry out.
const windowMustSucceed = new Set(["load_file", "save_project", "export_shapefile", "arm_tool", "set_snap_mode",
    "get_widget_value", "set_widget_value", "draw_point", "draw_polyline", "draw_polygon", "commit_shape",
    "set_camera", "set_edl", "capture_viewport", "pixels_to_world"]);
for (const name of Object.keys(calls)) {
    const result = await client.callTool({ name, arguments: calls[name] });
    if (result.isError && (!windowMode || windowMustSucceed.has(name)))
        fail(`${name}: ${JSON.stringify(result.content)}`);
    if (result.content?.[0]?.type !== "text" || !result.structuredContent)
        fail(`${name}: unexpected result ${JSON.stringify(result)}`);
    if (windowMode && name === "capture_viewport" && result.content?.[1]?.type !== "image")
        fail(`${name}: no image`);
    console.log(`call ${name}: ${result.isError ? "error" : "ok"}: ${result.content[0].text}`);
}

// A refusal arrives as a tool error, not as an exception.
const refused = await client.callTool({ name: "set_edl", arguments: {} });
if (!refused.isError || refused.content[0].text !== "set_edl: give at least one of enabled, radius, strength")
    fail(`refusal: ${JSON.stringify(refused)}`);
console.log("refusal: ok");

const { resources } = await client.listResources();
console.log(`resources: ${resources.map((resource) => resource.uri).join(",")}`);
if (resources.length === 0 || (windowMode && resources.length !== 4))
    fail("resources missing");
for (const resource of resources) {
    const read = await client.readResource({ uri: resource.uri });
    const item = read.contents?.[0];
    if (!item || item.uri !== resource.uri || item.mimeType !== "application/json")
        fail(`read ${resource.uri}: ${JSON.stringify(read)}`);
    JSON.parse(item.text);
    console.log(`read ${resource.uri}: ${item.text.length} characters`);
}

await client.close();
console.log("done");
