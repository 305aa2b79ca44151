<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ro_RO">
<context>
    <name>QObject</name>
    <message>
        <source>Left-click in the viewport to place each vertex.</source>
        <translation>Faceți clic stânga în vizualizare pentru a plasa fiecare vârf.</translation>
    </message>
    <message>
        <source>Drawing Tools</source>
        <translation>Unelte de desenare</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>Punct</translation>
    </message>
    <message>
        <source>Click in the viewport to drop a point at the 3D cursor position.</source>
        <translation>Faceți clic în vizualizare pentru a plasa un punct la poziția cursorului 3D.</translation>
    </message>
    <message>
        <source>Repeat to place more points — the tool stays armed after each click.</source>
        <translation>Repetați pentru a plasa mai multe puncte — unealta rămâne activă după fiecare clic.</translation>
    </message>
    <message>
        <source>Polyline</source>
        <translation>Polilinie</translation>
    </message>
    <message>
        <source>Right-click to finish the polyline; Esc discards it.</source>
        <translation>Clic dreapta pentru a încheia polilinia; Esc renunță la ea.</translation>
    </message>
    <message>
        <source>Polygon</source>
        <translation>Poligon</translation>
    </message>
    <message>
        <source>Press Enter, right-click, or click the first vertex, to close the polygon.</source>
        <translation>Apăsați Enter, faceți clic dreapta sau clic pe primul vârf pentru a închide poligonul.</translation>
    </message>
    <message>
        <source>Press Esc to discard.</source>
        <translation>Apăsați Esc pentru a renunța.</translation>
    </message>
    <message>
        <source>Polygon Auto-Complete</source>
        <translation>Completare automată poligon</translation>
    </message>
    <message>
        <source>Click a start point inside an existing polygon.</source>
        <translation>Faceți clic pe un punct de start în interiorul unui poligon existent.</translation>
    </message>
    <message>
        <source>Draw a line outside that polygon.</source>
        <translation>Desenați o linie în afara acelui poligon.</translation>
    </message>
    <message>
        <source>End the line inside the same polygon.</source>
        <translation>Încheiați linia în interiorul aceluiași poligon.</translation>
    </message>
    <message>
        <source>Right-click to close — the tool traces the existing edge between the two crossing points automatically.</source>
        <translation>Clic dreapta pentru închidere — unealta urmărește automat latura existentă dintre cele două puncte de intersecție.</translation>
    </message>
    <message>
        <source>Circle</source>
        <translation>Cerc</translation>
    </message>
    <message>
        <source>Click to set the centre point.</source>
        <translation>Faceți clic pentru a stabili centrul.</translation>
    </message>
    <message>
        <source>Click again to set a point on the circumference (this sets the radius).</source>
        <translation>Faceți din nou clic pentru a stabili un punct pe circumferință (acesta stabilește raza).</translation>
    </message>
    <message>
        <source>Stored as a 64-segment closed polygon.</source>
        <translation>Se salvează ca poligon închis cu 64 de segmente.</translation>
    </message>
    <message>
        <source>Arc</source>
        <translation>Arc</translation>
    </message>
    <message>
        <source>Click to set the start point.</source>
        <translation>Faceți clic pentru a stabili punctul de început.</translation>
    </message>
    <message>
        <source>Click to set the end point.</source>
        <translation>Faceți clic pentru a stabili punctul de sfârșit.</translation>
    </message>
    <message>
        <source>Click a third point anywhere on the arc to set its curvature.</source>
        <translation>Faceți clic pe un al treilea punct oriunde pe arc pentru a-i stabili curbura.</translation>
    </message>
    <message>
        <source>Stored as a 64-segment open polyline.</source>
        <translation>Se salvează ca polilinie deschisă cu 64 de segmente.</translation>
    </message>
    <message>
        <source>Curve</source>
        <translation>Curbă</translation>
    </message>
    <message>
        <source>Left-click to add each control point.</source>
        <translation>Clic stânga pentru a adăuga fiecare punct de control.</translation>
    </message>
    <message>
        <source>Right-click to finish.</source>
        <translation>Clic dreapta pentru a încheia.</translation>
    </message>
    <message>
        <source>The control points are tessellated into a smooth Catmull-Rom curve (16 segments per gap) and stored as an open polyline.</source>
        <translation>Punctele de control sunt transformate într-o curbă Catmull-Rom netedă (16 segmente pe interval) și salvate ca polilinie deschisă.</translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation>Dreptunghi</translation>
    </message>
    <message>
        <source>Click to set the first point of one edge.</source>
        <translation>Faceți clic pentru a stabili primul punct al unei laturi.</translation>
    </message>
    <message>
        <source>Click to set the second point of that edge.</source>
        <translation>Faceți clic pentru a stabili al doilea punct al acelei laturi.</translation>
    </message>
    <message>
        <source>Click a third point to set the perpendicular width, within the plane through all three points.</source>
        <translation>Faceți clic pe un al treilea punct pentru a stabili lățimea perpendiculară, în planul care trece prin cele trei puncte.</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Tăiere</translation>
    </message>
    <message>
        <source>To cut a polygon: click twice across its boundary.</source>
        <translation>Pentru a tăia un poligon: faceți de două ori clic peste conturul lui.</translation>
    </message>
    <message>
        <source>To cut a polyline: click once across it.</source>
        <translation>Pentru a tăia o polilinie: faceți o dată clic peste ea.</translation>
    </message>
    <message>
        <source>The stroke splits the shape at the crossing point(s).</source>
        <translation>Trasa împarte forma în punctul (punctele) de intersecție.</translation>
    </message>
    <message>
        <source>Right-click to cut; Esc discards the stroke.</source>
        <translation>Clic dreapta pentru a tăia; Esc renunță la trasă.</translation>
    </message>
    <message>
        <source>Polygon from Polylines</source>
        <translation>Poligon din polilinii</translation>
    </message>
    <message>
        <source>Left-click any polyline that is part of a closed chain of polylines (where endpoints meet).</source>
        <translation>Faceți clic stânga pe orice polilinie dintr-un lanț închis de polilinii (cu capetele unite).</translation>
    </message>
    <message>
        <source>A polygon is created automatically from the whole chain.</source>
        <translation>Din întregul lanț se creează automat un poligon.</translation>
    </message>
    <message>
        <source>Vertex &amp; Geometry Tools</source>
        <translation>Unelte pentru vârfuri &amp; geometrie</translation>
    </message>
    <message>
        <source>Delete Vertex</source>
        <translation>Ștergere vârf</translation>
    </message>
    <message>
        <source>Click a vertex in the viewport to delete it.</source>
        <translation>Faceți clic pe un vârf în vizualizare pentru a-l șterge.</translation>
    </message>
    <message>
        <source>Move Vertex</source>
        <translation>Mutare vârf</translation>
    </message>
    <message>
        <source>Click and drag a vertex in the viewport to move it.</source>
        <translation>Faceți clic pe un vârf în vizualizare și trageți-l pentru a-l muta.</translation>
    </message>
    <message>
        <source>Insert Vertex</source>
        <translation>Inserare vârf</translation>
    </message>
    <message>
        <source>Click on a polyline or polygon edge to insert a new vertex there.</source>
        <translation>Faceți clic pe latura unei polilinii sau a unui poligon pentru a insera acolo un vârf nou.</translation>
    </message>
    <message>
        <source>Explode Polygon</source>
        <translation>Descompunere poligon</translation>
    </message>
    <message>
        <source>Click a polygon&apos;s boundary.</source>
        <translation>Faceți clic pe conturul unui poligon.</translation>
    </message>
    <message>
        <source>The polygon opens into a polyline, starting and ending at the point you clicked.</source>
        <translation>Poligonul se deschide într-o polilinie care începe și se termină în punctul pe care ați făcut clic.</translation>
    </message>
    <message>
        <source>Join Polygons</source>
        <translation>Unire poligoane</translation>
    </message>
    <message>
        <source>Click the first polygon.</source>
        <translation>Faceți clic pe primul poligon.</translation>
    </message>
    <message>
        <source>Click a second polygon that shares a common edge with the first.</source>
        <translation>Faceți clic pe un al doilea poligon care are o latură comună cu primul.</translation>
    </message>
    <message>
        <source>The two merge into one polygon; the shared edge is removed.</source>
        <translation>Cele două se unesc într-un singur poligon; latura comună se elimină.</translation>
    </message>
    <message>
        <source>Edge Detection</source>
        <translation>Detectare margini</translation>
    </message>
    <message>
        <source>Draw a guide polyline beside a curb, road edge or rail, click it, adjust the settings and press Start.</source>
        <translation>Desenați o polilinie de ghidare lângă o bordură, o margine de drum sau o șină, faceți clic pe ea, ajustați setările și apăsați Start.</translation>
    </message>
    <message>
        <source>Watch the edge being traced; Pause, Continue or Cancel from the Edge Detection window.</source>
        <translation>Urmăriți trasarea marginii; Pauză, Continuare sau Anulare din fereastra Detectare margini.</translation>
    </message>
    <message>
        <source>Accept to create the 3D polyline on the current layer.</source>
        <translation>Acceptați pentru a crea polilinia 3D pe stratul curent.</translation>
    </message>
    <message>
        <source>Fence Tools</source>
        <translation>Unelte pentru garduri</translation>
    </message>
    <message>
        <source>Draw Fence</source>
        <translation>Desenare gard</translation>
    </message>
    <message>
        <source>Click three points to define a flat, oriented rectangle footprint.</source>
        <translation>Faceți clic pe trei puncte pentru a defini o amprentă dreptunghiulară plană și orientată.</translation>
    </message>
    <message>
        <source>A box clip volume is created; its height scales with the footprint.</source>
        <translation>Se creează un volum de decupare de tip cutie; înălțimea lui se scalează cu amprenta.</translation>
    </message>
    <message>
        <source>Adjust Sides</source>
        <translation>Ajustare laturi</translation>
    </message>
    <message>
        <source>Arm the tool, then drag a fence&apos;s corner handles.</source>
        <translation>Activați unealta, apoi trageți de colțurile gardului.</translation>
    </message>
    <message>
        <source>Dragging up/down changes that corner&apos;s top/bottom height.</source>
        <translation>Tragerea în sus/jos modifică înălțimea de sus/jos a acelui colț.</translation>
    </message>
    <message>
        <source>Dragging left/right resizes the footprint.</source>
        <translation>Tragerea la stânga/dreapta redimensionează amprenta.</translation>
    </message>
    <message>
        <source>Rotate Fence</source>
        <translation>Rotire gard</translation>
    </message>
    <message>
        <source>Arm the tool, select a fence, then left-drag.</source>
        <translation>Activați unealta, selectați un gard, apoi trageți cu butonul stâng.</translation>
    </message>
    <message>
        <source>The fence rotates about the vertical axis through its centre.</source>
        <translation>Gardul se rotește în jurul axei verticale prin centrul său.</translation>
    </message>
    <message>
        <source>Select Tools</source>
        <translation>Unelte de selecție</translation>
    </message>
    <message>
        <source>Select Any (S)</source>
        <translation>Selectare oricare (S)</translation>
    </message>
    <message>
        <source>Click the &quot;Any&quot; button in the Select toolbar, or press S.</source>
        <translation>Faceți clic pe butonul „Oricare” din bara Selecție sau apăsați S.</translation>
    </message>
    <message>
        <source>Click a feature in the viewport — the tool tries Polygon, then Polyline, then Point, in that order, and selects the first kind it hits.</source>
        <translation>Faceți clic pe un element în vizualizare — unealta încearcă Poligon, apoi Polilinie, apoi Punct, în această ordine, și selectează primul tip găsit.</translation>
    </message>
    <message>
        <source>Select Point</source>
        <translation>Selectare punct</translation>
    </message>
    <message>
        <source>Click the &quot;Point&quot; button in the Select toolbar.</source>
        <translation>Faceți clic pe butonul „Punct” din bara Selecție.</translation>
    </message>
    <message>
        <source>Click a point feature in the viewport to select it.</source>
        <translation>Faceți clic pe un punct în vizualizare pentru a-l selecta.</translation>
    </message>
    <message>
        <source>Select Polyline</source>
        <translation>Selectare polilinie</translation>
    </message>
    <message>
        <source>Click the &quot;Polyline&quot; button in the Select toolbar.</source>
        <translation>Faceți clic pe butonul „Polilinie” din bara Selecție.</translation>
    </message>
    <message>
        <source>Click a polyline feature in the viewport to select it.</source>
        <translation>Faceți clic pe o polilinie în vizualizare pentru a o selecta.</translation>
    </message>
    <message>
        <source>Select Polygon</source>
        <translation>Selectare poligon</translation>
    </message>
    <message>
        <source>Click the &quot;Polygon&quot; button in the Select toolbar.</source>
        <translation>Faceți clic pe butonul „Poligon” din bara Selecție.</translation>
    </message>
    <message>
        <source>Click a polygon feature in the viewport to select it.</source>
        <translation>Faceți clic pe un poligon în vizualizare pentru a-l selecta.</translation>
    </message>
    <message>
        <source>Snap Tools</source>
        <translation>Unelte de fixare</translation>
    </message>
    <message>
        <source>Plane Snap (1)</source>
        <translation>Fixare pe plan (1)</translation>
    </message>
    <message>
        <source>Select &quot;Plane&quot; in the Snap toolbar.</source>
        <translation>Alegeți „Plan” în bara Fixare.</translation>
    </message>
    <message>
        <source>X/Y come from the cursor; Z comes from the plane through the first 3 points of the shape you&apos;re currently drawing.</source>
        <translation>X/Y provin de la cursor; Z provine din planul prin primele 3 puncte ale formei pe care o desenați.</translation>
    </message>
    <message>
        <source>Falls back to the last-used 2D or 3D mode until 3 points exist.</source>
        <translation>Până există 3 puncte se folosește ultimul mod 2D sau 3D.</translation>
    </message>
    <message>
        <source>2D Snap (2)</source>
        <translation>Fixare 2D (2)</translation>
    </message>
    <message>
        <source>Select &quot;2D&quot; in the Snap toolbar.</source>
        <translation>Alegeți „2D” în bara Fixare.</translation>
    </message>
    <message>
        <source>Snapped X/Y come from the hit; Z is forced to 0.</source>
        <translation>X/Y fixate provin din punctul atins; Z este forțat la 0.</translation>
    </message>
    <message>
        <source>3D Snap (3)</source>
        <translation>Fixare 3D (3)</translation>
    </message>
    <message>
        <source>Select &quot;3D&quot; in the Snap toolbar.</source>
        <translation>Alegeți „3D” în bara Fixare.</translation>
    </message>
    <message>
        <source>Snapped X/Y/Z all come from the hit, unchanged.</source>
        <translation>X/Y/Z fixate provin toate, neschimbate, din punctul atins.</translation>
    </message>
    <message>
        <source>Snap to LAS (5)</source>
        <translation>Fixare pe LAS (5)</translation>
    </message>
    <message>
        <source>Enable &quot;las&quot; in the Snap toolbar.</source>
        <translation>Activați „las” în bara Fixare.</translation>
    </message>
    <message>
        <source>While drawing, points snap to LAS cloud points only.</source>
        <translation>În timpul desenării, punctele se fixează doar pe punctele norului LAS.</translation>
    </message>
    <message>
        <source>Snap to Vertex+Line (4)</source>
        <translation>Fixare pe vârf+linie (4)</translation>
    </message>
    <message>
        <source>Enable &quot;V+L&quot; (Vertex then Line) in the Snap toolbar.</source>
        <translation>Activați „V+L” (vârf, apoi linie) în bara Fixare.</translation>
    </message>
    <message>
        <source>While drawing, points snap to vertices and line segments from shapefiles, DXF/DWG, or edited overlays — not to LAS cloud points.</source>
        <translation>În timpul desenării, punctele se fixează pe vârfuri și segmente din shapefile, DXF/DWG sau straturi editate — nu pe punctele norului LAS.</translation>
    </message>
    <message>
        <source>Snap to Terrain (T)</source>
        <translation>Fixare pe teren (T)</translation>
    </message>
    <message>
        <source>Enable &quot;Terrain&quot; in the Snap toolbar.</source>
        <translation>Activați „Teren” în bara Fixare.</translation>
    </message>
    <message>
        <source>While drawing, points snap to a fitted terrain plane.</source>
        <translation>În timpul desenării, punctele se fixează pe un plan de teren ajustat.</translation>
    </message>
    <message>
        <source>If LAS snap is also enabled and has a hit nearby, LAS takes precedence.</source>
        <translation>Dacă și fixarea pe LAS este activă și găsește un punct în apropiere, LAS are prioritate.</translation>
    </message>
    <message>
        <source>Snap to Orthophoto (0)</source>
        <translation>Fixare pe ortofoto (0)</translation>
    </message>
    <message>
        <source>Enable &quot;Ortho&quot; in the Snap toolbar.</source>
        <translation>Activați „Ortho” în bara Fixare.</translation>
    </message>
    <message>
        <source>While drawing, points snap to a loaded orthophoto&apos;s flat plane, within its image extent.</source>
        <translation>În timpul desenării, punctele se fixează pe planul unui ortofoto încărcat, în limitele imaginii.</translation>
    </message>
    <message>
        <source>Lowest priority — only used when LAS, Vertex+Line, and Terrain have no hit.</source>
        <translation>Prioritate minimă — folosită doar când LAS, Vârf+linie și Teren nu găsesc nimic.</translation>
    </message>
    <message>
        <source>Perpendicular Snap</source>
        <translation>Fixare perpendiculară</translation>
    </message>
    <message>
        <source>Enable &quot;Perp&quot; in the Snap toolbar.</source>
        <translation>Activați „Perp” în bara Fixare.</translation>
    </message>
    <message>
        <source>A construction line perpendicular to the last drawn segment appears.</source>
        <translation>Apare o linie ajutătoare perpendiculară pe ultimul segment desenat.</translation>
    </message>
    <message>
        <source>New points snap to that construction line.</source>
        <translation>Punctele noi se fixează pe acea linie ajutătoare.</translation>
    </message>
    <message>
        <source>Navigation &amp; View</source>
        <translation>Navigare &amp; vedere</translation>
    </message>
    <message>
        <source>Top View</source>
        <translation>Vedere de sus</translation>
    </message>
    <message>
        <source>Click the Top-view button.</source>
        <translation>Faceți clic pe butonul Vedere de sus.</translation>
    </message>
    <message>
        <source>The camera repositions to look straight down the Z axis. The interaction mode is unchanged.</source>
        <translation>Camera se repoziționează pentru a privi drept în jos, de-a lungul axei Z. Modul de interacțiune nu se schimbă.</translation>
    </message>
    <message>
        <source>Front View</source>
        <translation>Vedere din față</translation>
    </message>
    <message>
        <source>Click the Front-view button.</source>
        <translation>Faceți clic pe butonul Vedere din față.</translation>
    </message>
    <message>
        <source>The camera repositions to look along the Y axis. The interaction mode is unchanged.</source>
        <translation>Camera se repoziționează pentru a privi de-a lungul axei Y. Modul de interacțiune nu se schimbă.</translation>
    </message>
    <message>
        <source>Side View</source>
        <translation>Vedere laterală</translation>
    </message>
    <message>
        <source>Click the Side-view button.</source>
        <translation>Faceți clic pe butonul Vedere laterală.</translation>
    </message>
    <message>
        <source>The camera repositions to look along the X axis. The interaction mode is unchanged.</source>
        <translation>Camera se repoziționează pentru a privi de-a lungul axei X. Modul de interacțiune nu se schimbă.</translation>
    </message>
    <message>
        <source>Pan (arrow-key mode)</source>
        <translation>Deplasare (mod săgeți)</translation>
    </message>
    <message>
        <source>Click the Pan button in the Navigation toolbar.</source>
        <translation>Faceți clic pe butonul Deplasare din bara Navigare.</translation>
    </message>
    <message>
        <source>The Left/Right arrow keys now strafe the camera; Up/Down move it forward/back.</source>
        <translation>Săgețile stânga/dreapta deplasează acum camera lateral; sus/jos o mută înainte/înapoi.</translation>
    </message>
    <message>
        <source>Steer (arrow-key mode)</source>
        <translation>Direcție (mod săgeți)</translation>
    </message>
    <message>
        <source>Click the Steer button in the Navigation toolbar.</source>
        <translation>Faceți clic pe butonul Direcție din bara Navigare.</translation>
    </message>
    <message>
        <source>The Left/Right arrow keys now turn the camera around the focal point; Up/Down still drive forward/back.</source>
        <translation>Săgețile stânga/dreapta rotesc acum camera în jurul punctului focal; sus/jos o deplasează în continuare înainte/înapoi.</translation>
    </message>
    <message>
        <source>Perspective Projection</source>
        <translation>Proiecție în perspectivă</translation>
    </message>
    <message>
        <source>Click the Perspective button.</source>
        <translation>Faceți clic pe butonul Perspectivă.</translation>
    </message>
    <message>
        <source>The viewport switches to 3D perspective viewing.</source>
        <translation>Vizualizarea trece la afișarea 3D în perspectivă.</translation>
    </message>
    <message>
        <source>Orthographic Projection</source>
        <translation>Proiecție ortografică</translation>
    </message>
    <message>
        <source>Click the Ortho button.</source>
        <translation>Faceți clic pe butonul Orto.</translation>
    </message>
    <message>
        <source>The viewport switches to 2D orthographic viewing.</source>
        <translation>Vizualizarea trece la afișarea 2D ortografică.</translation>
    </message>
    <message>
        <source>The camera also snaps to a top-down view.</source>
        <translation>Camera trece și la o vedere de sus.</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Click the Profile button to arm the tool.</source>
        <translation>Faceți clic pe butonul Profil pentru a activa unealta.</translation>
    </message>
    <message>
        <source>Click two points in the viewport to define a band.</source>
        <translation>Faceți clic pe două puncte în vizualizare pentru a defini o bandă.</translation>
    </message>
    <message>
        <source>Every point inside the band is recoloured red.</source>
        <translation>Fiecare punct din bandă este recolorat în roșu.</translation>
    </message>
</context>
<context>
    <name>RevealInFileManager</name>
    <message>
        <source>Show in Explorer</source>
        <translation>Arată în Explorer</translation>
    </message>
</context>
<context>
    <name>korvane::AboutDialog</name>
    <message>
        <source>About Korvane</source>
        <translation>Despre Korvane</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Versiune: %1</translation>
    </message>
    <message>
        <source>Copyright © %1 the Korvane developers.</source>
        <translation>Copyright © %1 dezvoltatorii Korvane.</translation>
    </message>
    <message>
        <source>CAD converter: (not installed)</source>
        <translation>Convertor CAD: (neinstalat)</translation>
    </message>
    <message>
        <source>CAD converter: %1</source>
        <translation>Convertor CAD: %1</translation>
    </message>
    <message>
        <source>Cross-platform point cloud viewer using Qt6, PCL, and VTK.</source>
        <translation>Vizualizator de nori de puncte multiplatformă bazat pe Qt6, PCL și VTK.</translation>
    </message>
    <message>
        <source>Shapefile import: shapelib (MIT) — </source>
        <translation>Import shapefile: shapelib (MIT) — </translation>
    </message>
    <message>
        <source>Orthophoto import: libtiff (libtiff license) — </source>
        <translation>Import ortofoto: libtiff (licența libtiff) — </translation>
    </message>
    <message>
        <source>DXF/DWG conversion via korvane-cad-convert (GPL-3, separate program)</source>
        <translation>Conversie DXF/DWG prin korvane-cad-convert (GPL-3, program separat)</translation>
    </message>
</context>
<context>
    <name>korvane::AppearanceControls</name>
    <message>
        <source>Circles are not available with this graphics driver (it does not provide usable point-sprite coordinates).</source>
        <translation>Cercurile nu sunt disponibile cu acest driver grafic (nu oferă coordonate utilizabile pentru point-sprite).</translation>
    </message>
    <message>
        <source>Eye-Dome-Lighting could not start: the graphics driver refused its render target. Restart Korvane to try again.</source>
        <translation>Eye-Dome-Lighting nu a putut porni: driverul grafic a refuzat ținta de randare. Reporniți Korvane pentru a încerca din nou.</translation>
    </message>
    <message>
        <source>Nodes: %1
Points: %2
Budget: %3%</source>
        <translation>Noduri: %1
Puncte: %2
Buget: %3%</translation>
    </message>
    <message>
        <source>Point Budget per Cloud (millions):</source>
        <translation>Buget de puncte pe nor (milioane):</translation>
    </message>
    <message>
        <source>LOD Detail Threshold:</source>
        <translation>Prag de detaliu LOD:</translation>
    </message>
    <message>
        <source>Point Size:</source>
        <translation>Dimensiune punct:</translation>
    </message>
    <message>
        <source>Field of View:</source>
        <translation>Câmp vizual:</translation>
    </message>
    <message>
        <source>LOD Refresh Interval (ms):</source>
        <translation>Interval de reîmprospătare LOD (ms):</translation>
    </message>
    <message>
        <source>Opacity:</source>
        <translation>Opacitate:</translation>
    </message>
    <message>
        <source>radius:</source>
        <translation>rază:</translation>
    </message>
    <message>
        <source>strength:</source>
        <translation>intensitate:</translation>
    </message>
    <message>
        <source>Freeze</source>
        <translation>Îngheață</translation>
    </message>
    <message>
        <source>Point Sizing</source>
        <translation>Dimensionare puncte</translation>
    </message>
    <message>
        <source>Point Shape</source>
        <translation>Formă puncte</translation>
    </message>
    <message>
        <source>Fixed</source>
        <translation>Fixă</translation>
    </message>
    <message>
        <source>Adaptive</source>
        <translation>Adaptivă</translation>
    </message>
    <message>
        <source>Squares</source>
        <translation>Pătrate</translation>
    </message>
    <message>
        <source>Circles</source>
        <translation>Cercuri</translation>
    </message>
    <message>
        <source>Eye-Dome-Lighting</source>
        <translation>Eye-Dome-Lighting</translation>
    </message>
    <message>
        <source>enable</source>
        <translation>activează</translation>
    </message>
    <message>
        <source>unavailable, restart Korvane</source>
        <translation>indisponibil, reporniți Korvane</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Fundal</translation>
    </message>
    <message>
        <source>Gradient</source>
        <translation>Gradient</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Negru</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Alb</translation>
    </message>
</context>
<context>
    <name>korvane::AppearanceWindow</name>
    <message>
        <source>Appearance</source>
        <translation>Aspect</translation>
    </message>
</context>
<context>
    <name>korvane::AttributeCells</name>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>LTYPE</source>
        <translation>LTYPE</translation>
    </message>
    <message>
        <source>LCODE</source>
        <translation>LCODE</translation>
    </message>
    <message>
        <source>LNAME</source>
        <translation>LNAME</translation>
    </message>
    <message>
        <source>LCOLOR</source>
        <translation>LCOLOR</translation>
    </message>
    <message>
        <source>AREA</source>
        <translation>ARIE</translation>
    </message>
    <message>
        <source>LENGTH</source>
        <translation>LUNGIME</translation>
    </message>
    <message>
        <source>Coords</source>
        <translation>Coordonate</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>Punct</translation>
    </message>
    <message>
        <source>Polygon</source>
        <translation>Poligon</translation>
    </message>
    <message>
        <source>Polyline</source>
        <translation>Polilinie</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Total</translation>
    </message>
</context>
<context>
    <name>korvane::AttributeSchema</name>
    <message>
        <source>Cannot open DBF sidecar for %1 — make sure .dbf exists next to the .shp.</source>
        <translation>Nu se poate deschide fișierul DBF însoțitor pentru %1 — verificați că fișierul .dbf există lângă .shp.</translation>
    </message>
    <message>
        <source>Cannot open attribute schema CSV: %1</source>
        <translation>Nu se poate deschide fișierul CSV cu schema atributelor: %1</translation>
    </message>
    <message>
        <source>Attribute name &quot;%1&quot; contains whitespace. Shapefile DBF column names cannot contain spaces — please replace them with an underscore (e.g. &quot;my_field&quot;) and try again.</source>
        <translation>Numele atributului „%1” conține spații. Numele coloanelor DBF ale unui shapefile nu pot conține spații — înlocuiți-le cu o liniuță de subliniere (de ex. „my_field”) și încercați din nou.</translation>
    </message>
    <message>
        <source>Attribute name &quot;%1&quot; is %2 characters long. Shapefile DBF column names are limited to 10 characters — please shorten this name in the CSV and try again.</source>
        <translation>Numele atributului „%1” are %2 caractere. Numele coloanelor DBF ale unui shapefile sunt limitate la 10 caractere — scurtați acest nume în CSV și încercați din nou.</translation>
    </message>
    <message>
        <source>Attribute name &quot;%1&quot; takes %2 bytes. Shapefile DBF column names are limited to 10 bytes, and letters such as Ü take two — please shorten this name in the CSV and try again.</source>
        <translation>Numele atributului „%1” ocupă %2 octeți. Numele coloanelor DBF ale unui shapefile sunt limitate la 10 octeți, iar litere precum Ü ocupă doi — scurtați acest nume în CSV și încercați din nou.</translation>
    </message>
    <message>
        <source>Duplicate attribute name in CSV after normalisation: &quot;%1&quot;</source>
        <translation>Nume de atribut duplicat în CSV după normalizare: „%1”</translation>
    </message>
</context>
<context>
    <name>korvane::CadConvertMessages</name>
    <message>
        <source>Open it in the CAD program that made it, repair it (RECOVER, then AUDIT) and save it again, or copy it again from its source.</source>
        <translation>Deschideți-l în programul CAD care l-a creat, reparați-l (RECOVER, apoi AUDIT) și salvați-l din nou, sau copiați-l din nou de la sursă.</translation>
    </message>
    <message>
        <source>Save it from the CAD program as AutoCAD 2000–2018 DWG or as DXF, and add that drawing to the project.</source>
        <translation>Salvați-l din programul CAD ca DWG AutoCAD 2000–2018 sau ca DXF și adăugați acel desen în proiect.</translation>
    </message>
    <message>
        <source>%1 was saved by %2, a release that Korvane does not read.</source>
        <translation>%1 a fost salvat de %2, o versiune pe care Korvane nu o citește.</translation>
    </message>
    <message>
        <source>%1 (%2) is damaged or cut short: korvane-cad-convert could not read it.</source>
        <translation>%1 (%2) este deteriorat sau trunchiat: korvane-cad-convert nu l-a putut citi.</translation>
    </message>
    <message>
        <source>%1 (%2) is damaged or cut short: korvane-cad-convert could not read it (%3).</source>
        <translation>%1 (%2) este deteriorat sau trunchiat: korvane-cad-convert nu l-a putut citi (%3).</translation>
    </message>
    <message>
        <source>%1 was saved by an AutoCAD release older than R13, which Korvane does not read.</source>
        <translation>%1 a fost salvat de o versiune AutoCAD mai veche decât R13, pe care Korvane nu o citește.</translation>
    </message>
    <message>
        <source>%1 is marked as a DWG release that Korvane does not know (%2): it was saved by a CAD release newer than AutoCAD 2018, or its start is damaged.</source>
        <translation>%1 este marcat ca o versiune DWG pe care Korvane nu o cunoaște (%2): a fost salvat de o versiune CAD mai nouă decât AutoCAD 2018 sau începutul lui este deteriorat.</translation>
    </message>
    <message>
        <source>%1 is not a DWG drawing: it does not begin as one. It may be another kind of file, or damaged at its start.</source>
        <translation>%1 nu este un desen DWG: nu începe ca unul. Poate fi alt tip de fișier sau este deteriorat la început.</translation>
    </message>
    <message>
        <source>Check that it is the drawing you meant, or copy it again from its source.</source>
        <translation>Verificați că este desenul dorit sau copiați-l din nou de la sursă.</translation>
    </message>
    <message>
        <source>%1 holds no objects: the drawing is empty.</source>
        <translation>%1 nu conține niciun obiect: desenul este gol.</translation>
    </message>
    <message>
        <source>Check in the CAD program that it holds the drawing, and save it again.</source>
        <translation>Verificați în programul CAD că acesta conține desenul și salvați-l din nou.</translation>
    </message>
    <message>
        <source>%1 is damaged or cut short: not one of its objects could be read.</source>
        <translation>%1 este deteriorat sau trunchiat: niciunul dintre obiectele lui nu a putut fi citit.</translation>
    </message>
    <message>
        <source>%1 could not be opened for reading.</source>
        <translation>%1 nu a putut fi deschis pentru citire.</translation>
    </message>
    <message>
        <source>Check that the file is still there and that you may read it.</source>
        <translation>Verificați că fișierul există încă și că aveți drept de citire.</translation>
    </message>
    <message>
        <source>%1 cannot be read as a DXF drawing: it is damaged, cut short or not a DXF file.</source>
        <translation>%1 nu poate fi citit ca desen DXF: este deteriorat, trunchiat sau nu este un fișier DXF.</translation>
    </message>
    <message>
        <source>%1 cannot be read as a DXF drawing: it is damaged, cut short or not a DXF file (%2).</source>
        <translation>%1 nu poate fi citit ca desen DXF: este deteriorat, trunchiat sau nu este un fișier DXF (%2).</translation>
    </message>
    <message>
        <source>Save it again as DXF from the CAD program, or copy it again from its source.</source>
        <translation>Salvați-l din nou ca DXF din programul CAD sau copiați-l din nou de la sursă.</translation>
    </message>
    <message>
        <source>The converted copy of %1 could not be written in %2: the folder may be read-only or the disk full.</source>
        <translation>Copia convertită a lui %1 nu a putut fi scrisă în %2: dosarul poate fi doar pentru citire sau discul plin.</translation>
    </message>
    <message>
        <source>%1 is too large to convert with the memory available.</source>
        <translation>%1 este prea mare pentru a fi convertit cu memoria disponibilă.</translation>
    </message>
    <message>
        <source>Close other programs and load it again, or split the drawing in the CAD program.</source>
        <translation>Închideți alte programe și încărcați-l din nou sau împărțiți desenul în programul CAD.</translation>
    </message>
    <message>
        <source>The file is damaged or cut short; objects that could not be read: %1.</source>
        <translation>Fișierul este deteriorat sau trunchiat; obiecte care nu au putut fi citite: %1.</translation>
    </message>
    <message>
        <source>The file is damaged or cut short.</source>
        <translation>Fișierul este deteriorat sau trunchiat.</translation>
    </message>
</context>
<context>
    <name>korvane::CadEntries</name>
    <message>
        <source>CAD Converter Missing</source>
        <translation>Convertorul CAD lipsește</translation>
    </message>
    <message>
        <source>The korvane-cad-convert helper tool was not found next to the application binary. DXF/DWG files cannot be loaded.

Expected location:
%1</source>
        <translation>Utilitarul korvane-cad-convert nu a fost găsit lângă aplicație. Fișierele DXF/DWG nu pot fi încărcate.

Locația așteptată:
%1</translation>
    </message>
    <message>
        <source>CAD Conversion Error</source>
        <translation>Eroare la conversia CAD</translation>
    </message>
    <message>
        <source>Failed to convert CAD file:
%1

%2</source>
        <translation>Fișierul CAD nu a putut fi convertit:
%1

%2</translation>
    </message>
    <message>
        <source>CAD Load Error</source>
        <translation>Eroare la încărcarea CAD</translation>
    </message>
    <message>
        <source>Failed to read converted CAD cache:
%1

%2</source>
        <translation>Memoria cache CAD convertită nu a putut fi citită:
%1

%2</translation>
    </message>
    <message>
        <source>No polyline could be read from the drawing.</source>
        <translation>Nicio polilinie nu a putut fi citită din desen.</translation>
    </message>
    <message>
        <source>CAD Drawing Incomplete</source>
        <translation>Desen CAD incomplet</translation>
    </message>
    <message>
        <source>%1 was read with errors: some of its entities may be missing.

%2</source>
        <translation>%1 a fost citit cu erori: unele entități pot lipsi.

%2</translation>
    </message>
    <message>
        <source>CAD Conversion Cancelled</source>
        <translation>Conversie CAD anulată</translation>
    </message>
    <message>
        <source>The conversion of %1 was cancelled. Reopen the project to convert it again.</source>
        <translation>Conversia fișierului %1 a fost anulată. Redeschideți proiectul pentru a-l converti din nou.</translation>
    </message>
    <message>
        <source>Loading Drawings</source>
        <translation>Încărcare desene</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anulare</translation>
    </message>
    <message>
        <source>Converting %1 with korvane-cad-convert…</source>
        <translation>Se convertește %1 cu korvane-cad-convert…</translation>
    </message>
</context>
<context>
    <name>korvane::ControlPanel</name>
    <message>
        <source>Controls</source>
        <translation>Comenzi</translation>
    </message>
    <message>
        <source>Project Files</source>
        <translation>Fișiere proiect</translation>
    </message>
    <message>
        <source>Classification</source>
        <translation>Clasificare</translation>
    </message>
    <message>
        <source>Classification Visibility</source>
        <translation>Vizibilitate clase</translation>
    </message>
    <message>
        <source>Layers</source>
        <translation>Straturi</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Selectare</translation>
    </message>
    <message>
        <source>Editing Controls</source>
        <translation>Comenzi de editare</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Proiect</translation>
    </message>
    <message>
        <source>Rendering</source>
        <translation>Randare</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Aspect</translation>
    </message>
    <message>
        <source>Add Files...</source>
        <translation>Adăugare fișiere...</translation>
    </message>
    <message>
        <source>Benchmark (continuous render)</source>
        <translation>Test de performanță (randare continuă)</translation>
    </message>
    <message>
        <source>Disable VSync</source>
        <translation>Dezactivare VSync</translation>
    </message>
    <message>
        <source>Stereo Mode:</source>
        <translation>Mod stereo:</translation>
    </message>
    <message>
        <source>Eye Angle:</source>
        <translation>Unghi între ochi:</translation>
    </message>
    <message>
        <source>Off (Mono)</source>
        <translation>Oprit (mono)</translation>
    </message>
    <message>
        <source>Anaglyph (Red/Cyan)</source>
        <translation>Anaglif (roșu/cyan)</translation>
    </message>
    <message>
        <source>Red-Blue</source>
        <translation>Roșu-albastru</translation>
    </message>
    <message>
        <source>Interlaced</source>
        <translation>Întrețesut</translation>
    </message>
    <message>
        <source>Checkerboard</source>
        <translation>Tablă de șah</translation>
    </message>
    <message>
        <source>Side-by-Side</source>
        <translation>Alăturat</translation>
    </message>
    <message>
        <source>QuadBuffer</source>
        <translation>QuadBuffer</translation>
    </message>
    <message>
        <source>Active Polarization</source>
        <translation>Polarizare activă</translation>
    </message>
    <message>
        <source>Elevation Range: %1 to %2</source>
        <translation>Interval de altitudine: %1 până la %2</translation>
    </message>
    <message>
        <source>Elevation Range: select an Elevation-coloured cloud</source>
        <translation>Interval de altitudine: alegeți un nor colorat după altitudine</translation>
    </message>
    <message>
        <source>Snap:</source>
        <translation>Aliniere:</translation>
    </message>
    <message>
        <source>2D (2)</source>
        <translation>2D (2)</translation>
    </message>
    <message>
        <source>3D (3)</source>
        <translation>3D (3)</translation>
    </message>
    <message>
        <source>Plane (1)</source>
        <translation>Plan (1)</translation>
    </message>
    <message>
        <source>Snap to Vertex then Line (4)</source>
        <translation>Aliniere la vârf, apoi linie (4)</translation>
    </message>
    <message>
        <source>Snap to las (5)</source>
        <translation>Aliniere la las (5)</translation>
    </message>
    <message>
        <source>Snap to Terrain (T)</source>
        <translation>Aliniere la teren (T)</translation>
    </message>
    <message>
        <source>Snap to Orthophoto (0)</source>
        <translation>Aliniere la ortofotoplan (0)</translation>
    </message>
    <message>
        <source>Insert vertex on snapped edge</source>
        <translation>Inserare vârf pe muchia aliniată</translation>
    </message>
    <message>
        <source>Vectoring mode:</source>
        <translation>Mod de vectorizare:</translation>
    </message>
    <message>
        <source>Auto-Complete (C)</source>
        <translation>Completare automată (C)</translation>
    </message>
    <message>
        <source>Union (U)</source>
        <translation>Uniune (U)</translation>
    </message>
    <message>
        <source>Intersect</source>
        <translation>Intersecție</translation>
    </message>
    <message>
        <source>Draw Object:</source>
        <translation>Obiect de desenat:</translation>
    </message>
    <message>
        <source>Point (P)</source>
        <translation>Punct (P)</translation>
    </message>
    <message>
        <source>Polyline (L)</source>
        <translation>Polilinie (L)</translation>
    </message>
    <message>
        <source>Polygon (G)</source>
        <translation>Poligon (G)</translation>
    </message>
    <message>
        <source>Rectangle (R)</source>
        <translation>Dreptunghi (R)</translation>
    </message>
    <message>
        <source>Cut (N)</source>
        <translation>Tăiere (N)</translation>
    </message>
    <message>
        <source>Polygon auto-complete (H)</source>
        <translation>Poligon cu completare automată (H)</translation>
    </message>
    <message>
        <source>Circle (O)</source>
        <translation>Cerc (O)</translation>
    </message>
    <message>
        <source>Arc (A)</source>
        <translation>Arc (A)</translation>
    </message>
    <message>
        <source>Curve (V)</source>
        <translation>Curbă (V)</translation>
    </message>
    <message>
        <source>Polygon from Polylines (Y)</source>
        <translation>Poligon din polilinii (Y)</translation>
    </message>
    <message>
        <source>Draw polylines (left-click to add a vertex, right-click to finish; Esc discards)</source>
        <translation>Desenare polilinii (clic stânga adaugă un vârf, clic dreapta încheie; Esc renunță)</translation>
    </message>
    <message>
        <source>Line width:</source>
        <translation>Grosime linie:</translation>
    </message>
    <message>
        <source>Vertex radius:</source>
        <translation>Rază vârf:</translation>
    </message>
    <message>
        <source>Point radius:</source>
        <translation>Rază punct:</translation>
    </message>
    <message>
        <source>Fill Polygon</source>
        <translation>Umplere poligon</translation>
    </message>
    <message>
        <source>Fill opacity:</source>
        <translation>Opacitate umplere:</translation>
    </message>
    <message>
        <source>Edit attributes (E)</source>
        <translation>Editare atribute (E)</translation>
    </message>
    <message>
        <source>Cursor 3D:</source>
        <translation>Cursor 3D:</translation>
    </message>
    <message>
        <source>Sphere</source>
        <translation>Sferă</translation>
    </message>
    <message>
        <source>World axes</source>
        <translation>Axe globale</translation>
    </message>
    <message>
        <source>World-aligned cube</source>
        <translation>Cub aliniat la axe</translation>
    </message>
    <message>
        <source>World axes in sphere</source>
        <translation>Axe globale în sferă</translation>
    </message>
    <message>
        <source>Delete:</source>
        <translation>Ștergere:</translation>
    </message>
    <message>
        <source>Move:</source>
        <translation>Mutare:</translation>
    </message>
    <message>
        <source>Insert:</source>
        <translation>Inserare:</translation>
    </message>
    <message>
        <source>Delete Selection (DEL)</source>
        <translation>Ștergere selecție (DEL)</translation>
    </message>
    <message>
        <source>Delete Vertex (D)</source>
        <translation>Ștergere vârf (D)</translation>
    </message>
    <message>
        <source>Move Vertex (M)</source>
        <translation>Mutare vârf (M)</translation>
    </message>
    <message>
        <source>Insert Vertex (I)</source>
        <translation>Inserare vârf (I)</translation>
    </message>
    <message>
        <source>Delete the currently selected feature</source>
        <translation>Șterge elementul selectat</translation>
    </message>
    <message>
        <source>Click vertices in the viewport to delete them</source>
        <translation>Clic pe vârfuri în vizualizare pentru a le șterge</translation>
    </message>
    <message>
        <source>Click and drag a vertex in the viewport to move it</source>
        <translation>Clic și trageți un vârf în vizualizare pentru a-l muta</translation>
    </message>
    <message>
        <source>Click on a polyline or polygon edge to insert a new vertex</source>
        <translation>Clic pe o muchie de polilinie sau poligon pentru a insera un vârf nou</translation>
    </message>
    <message>
        <source>Any (S)</source>
        <translation>Orice (S)</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>Punct</translation>
    </message>
    <message>
        <source>Polyline</source>
        <translation>Polilinie</translation>
    </message>
    <message>
        <source>Polygon</source>
        <translation>Poligon</translation>
    </message>
    <message>
        <source>2D plane snap: snapped X / Y come from the hit, Z is forced to 0.</source>
        <translation>Aliniere în plan 2D: X / Y aliniate provin din punctul atins, Z este forțat la 0.</translation>
    </message>
    <message>
        <source>3D space snap: snapped X / Y / Z come from the hit unchanged.</source>
        <translation>Aliniere în spațiu 3D: X / Y / Z aliniate provin neschimbate din punctul atins.</translation>
    </message>
    <message>
        <source>Plane snap: X / Y from the cursor, Z from the plane through the first 3 vertices of the shape being drawn. Falls back to the last 2D / 3D mode until 3 points exist.</source>
        <translation>Aliniere la plan: X / Y de la cursor, Z din planul prin primele 3 vârfuri ale formei desenate. Până la 3 puncte se folosește ultimul mod 2D / 3D.</translation>
    </message>
    <message>
        <source>Snap to vertices and line segments from shape / DXF / DWG / edited overlays. Does not target las cloud points.</source>
        <translation>Aliniere la vârfurile și segmentele din fișierele shape / DXF / DWG / straturile editate. Nu țintește punctele norilor las.</translation>
    </message>
    <message>
        <source>Snap to las cloud points only.</source>
        <translation>Aliniere doar la punctele norilor las.</translation>
    </message>
    <message>
        <source>Snap to terrain plane (3-point fitted-plane fallback). When las is also enabled, a nearby las point takes precedence.</source>
        <translation>Aliniere la planul terenului (plan ajustat prin 3 puncte, ca rezervă). Când și las este activ, un punct las apropiat are prioritate.</translation>
    </message>
    <message>
        <source>Snap to a loaded orthophoto&apos;s flat plane, within its image extent. Lowest priority — only used when las, Vertex+Line, and Terrain have no hit. The drawn point&apos;s Z is the orthophoto&apos;s current Z.</source>
        <translation>Aliniere la planul unui ortofoto încărcat, în limitele imaginii. Prioritate minimă — folosită doar când las, Vârf+Linie și Teren nu ating nimic. Z-ul punctului desenat este Z-ul curent al ortofotoului.</translation>
    </message>
    <message>
        <source>When drawing, snapping to an existing line edge inserts a shared vertex into that geometry so the two stay connected.</source>
        <translation>La desenare, alinierea la o latură existentă inserează un vârf comun în acea geometrie, astfel încât cele două rămân legate.</translation>
    </message>
    <message>
        <source>Draw points (each left-click drops a point at the 3D cursor)</source>
        <translation>Desenare puncte (fiecare clic stânga pune un punct la cursorul 3D)</translation>
    </message>
    <message>
        <source>Draw polygons (left-click to add a vertex; Enter, right-click or a click on the first vertex closes; Esc discards)</source>
        <translation>Desenare poligoane (clic stânga adaugă un vârf; Enter, clic dreapta sau clic pe primul vârf închide; Esc renunță)</translation>
    </message>
    <message>
        <source>Draw Rectangle (R): three clicks — the first two define one edge, the third sets the perpendicular width within the plane through all three points.</source>
        <translation>Desenare dreptunghi (R): trei clicuri — primele două definesc o latură, al treilea stabilește lățimea perpendiculară în planul prin cele trei puncte.</translation>
    </message>
    <message>
        <source>Cut (N) — draw a stroke across a polygon (twice) or a polyline (once), then right-click to split it; Esc discards</source>
        <translation>Tăiere (N) — trasați o linie peste un poligon (de două ori) sau o polilinie (o dată), apoi clic dreapta pentru a le împărți; Esc renunță</translation>
    </message>
    <message>
        <source>Start inside an existing polygon, draw outside, end inside the same polygon; right-click closes by tracing the existing edge between the two crossings</source>
        <translation>Începeți în interiorul unui poligon existent, desenați în afară, terminați în același poligon; clic dreapta închide urmând latura existentă între cele două intersecții</translation>
    </message>
    <message>
        <source>Two-click circle: click the centre, then a point on the circumference. Stored as a 64-segment closed polygon.</source>
        <translation>Cerc din două clicuri: clic pe centru, apoi pe un punct al circumferinței. Se salvează ca poligon închis cu 64 de segmente.</translation>
    </message>
    <message>
        <source>Three-click circular arc: start, end, then any point on the arc. Stored as a 64-segment open polyline.</source>
        <translation>Arc de cerc din trei clicuri: început, sfârșit, apoi orice punct de pe arc. Se salvează ca polilinie deschisă cu 64 de segmente.</translation>
    </message>
    <message>
        <source>Draw curve: left-click to add control points, right-click to finish. The control points become a smooth Catmull-Rom curve tessellated to 16 segments per gap; the result is stored as an open polyline.</source>
        <translation>Desenare curbă: clic stânga adaugă puncte de control, clic dreapta termină. Punctele de control devin o curbă Catmull-Rom netedă cu 16 segmente între puncte; rezultatul se salvează ca polilinie deschisă.</translation>
    </message>
    <message>
        <source>Left-click any polyline that is part of a closed chain of polylines (endpoints meet); a polygon is created from the whole chain.</source>
        <translation>Clic stânga pe o polilinie dintr-un lanț închis de polilinii (capetele se întâlnesc); din întregul lanț se creează un poligon.</translation>
    </message>
    <message>
        <source>Created, never classified</source>
        <translation>Creat, niciodată clasificat</translation>
    </message>
    <message>
        <source>Unclassified</source>
        <translation>Neclasificat</translation>
    </message>
    <message>
        <source>Ground</source>
        <translation>Sol</translation>
    </message>
    <message>
        <source>Low Vegetation</source>
        <translation>Vegetație joasă</translation>
    </message>
    <message>
        <source>Medium Vegetation</source>
        <translation>Vegetație medie</translation>
    </message>
    <message>
        <source>High Vegetation</source>
        <translation>Vegetație înaltă</translation>
    </message>
    <message>
        <source>Building</source>
        <translation>Clădire</translation>
    </message>
    <message>
        <source>Low Point (noise)</source>
        <translation>Punct jos (zgomot)</translation>
    </message>
    <message>
        <source>Reserved</source>
        <translation>Rezervat</translation>
    </message>
    <message>
        <source>Water</source>
        <translation>Apă</translation>
    </message>
    <message>
        <source>Rail</source>
        <translation>Cale ferată</translation>
    </message>
    <message>
        <source>Road Surface</source>
        <translation>Suprafață drum</translation>
    </message>
    <message>
        <source>Wire — Guard</source>
        <translation>Cablu — gardă</translation>
    </message>
    <message>
        <source>Wire — Conductor</source>
        <translation>Cablu — conductor</translation>
    </message>
    <message>
        <source>Transmission Tower</source>
        <translation>Stâlp de transport</translation>
    </message>
    <message>
        <source>Wire-structure Connector</source>
        <translation>Conector cablu-structură</translation>
    </message>
    <message>
        <source>Bridge Deck</source>
        <translation>Tablier de pod</translation>
    </message>
    <message>
        <source>High Noise</source>
        <translation>Zgomot înalt</translation>
    </message>
    <message>
        <source>Reserved (19–63)</source>
        <translation>Rezervat (19–63)</translation>
    </message>
    <message>
        <source>User-defined (64–255)</source>
        <translation>Definit de utilizator (64–255)</translation>
    </message>
    <message>
        <source>Show or hide points by LAS classification. Independent of Material &gt; Classification colour mode.</source>
        <translation>Afișează sau ascunde punctele după clasificarea LAS. Independent de modul de culoare Material &gt; Clasificare.</translation>
    </message>
    <message>
        <source>Make all visible</source>
        <translation>Toate vizibile</translation>
    </message>
    <message>
        <source>Show every classification. Auto-unchecks if any individual row is hidden.</source>
        <translation>Afișează toate clasele. Se debifează singur dacă un rând este ascuns.</translation>
    </message>
    <message>
        <source>Points in this class across all loaded files</source>
        <translation>Punctele acestei clase din toate fișierele încărcate</translation>
    </message>
    <message>
        <source>Classification Color</source>
        <translation>Culoare clasă</translation>
    </message>
    <message>
        <source>Layer Color</source>
        <translation>Culoare strat</translation>
    </message>
    <message>
        <source>Size and shape of the control points selected in Project Files</source>
        <translation>Mărimea și forma punctelor de control alese în Fișiere proiect</translation>
    </message>
    <message>
        <source>Show every layer&apos;s geometry. Auto-unchecks if any layer is hidden.</source>
        <translation>Afișează geometria tuturor straturilor. Se debifează singur dacă un strat este ascuns.</translation>
    </message>
    <message>
        <source>Order alphabetically</source>
        <translation>Ordonare alfabetică</translation>
    </message>
    <message>
        <source>List the layers by name. Unchecked, they are listed by code.</source>
        <translation>Listează straturile după nume. Nebifat, sunt listate după cod.</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Culoare</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>Cod</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nume</translation>
    </message>
    <message>
        <source>Show / hide all geometry on this layer</source>
        <translation>Afișează / ascunde toată geometria acestui strat</translation>
    </message>
    <message>
        <source>Layer visibility</source>
        <translation>Vizibilitate strat</translation>
    </message>
    <message>
        <source>You cannot uncheck the current layer! To do that, first select a different layer, and then you can hide layer %1!</source>
        <translation>Nu puteți debifa stratul curent! Alegeți mai întâi alt strat, apoi puteți ascunde stratul %1!</translation>
    </message>
    <message>
        <source>RGB</source>
        <translation>RGB</translation>
    </message>
    <message>
        <source>Elevation</source>
        <translation>Altitudine</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>Intensitate</translation>
    </message>
    <message>
        <source>Intensity Gradient</source>
        <translation>Gradient de intensitate</translation>
    </message>
    <message>
        <source>Return Number</source>
        <translation>Număr de retur</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Sursă</translation>
    </message>
    <message>
        <source>Phong</source>
        <translation>Phong</translation>
    </message>
    <message>
        <source>Level of Detail</source>
        <translation>Nivel de detaliu</translation>
    </message>
    <message>
        <source>%1 GDB</source>
        <translation>%1 GDB</translation>
    </message>
    <message>
        <source>Failed to load:
%1</source>
        <translation>Încărcare eșuată:
%1</translation>
    </message>
    <message>
        <source>Control Points</source>
        <translation>Puncte de control</translation>
    </message>
    <message>
        <source>Format not supported for rendering</source>
        <translation>Format neacceptat pentru afișare</translation>
    </message>
    <message>
        <source>Failed to load — click the warning icon for details:
%1</source>
        <translation>Încărcare eșuată — clic pe pictograma de avertizare pentru detalii:
%1</translation>
    </message>
    <message>
        <source>Splats</source>
        <translation>Splaturi</translation>
    </message>
    <message>
        <source>Layer — drives the control points&apos; colour</source>
        <translation>Strat — dă culoarea punctelor de control</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>Opacitate</translation>
    </message>
    <message>
        <source>Fences</source>
        <translation>Garduri</translation>
    </message>
    <message>
        <source>Box</source>
        <translation>Cutie</translation>
    </message>
    <message>
        <source>Show fence (clip the LAS to this box)</source>
        <translation>Afișează gardul (decupează LAS la această cutie)</translation>
    </message>
    <message>
        <source>Show this fence&apos;s bounding box</source>
        <translation>Afișează cutia de încadrare a gardului</translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation>Redenumire…</translation>
    </message>
    <message>
        <source>Rename Fence</source>
        <translation>Redenumire gard</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nume:</translation>
    </message>
    <message>
        <source>Adjust Sides…</source>
        <translation>Ajustare laturi…</translation>
    </message>
    <message>
        <source>Rotate Fence…</source>
        <translation>Rotire gard…</translation>
    </message>
    <message>
        <source>Delete Fence</source>
        <translation>Ștergere gard</translation>
    </message>
    <message>
        <source>Make it Current</source>
        <translation>Fă-l curent</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Eliminare</translation>
    </message>
    <message>
        <source>Adjust Z</source>
        <translation>Ajustare Z</translation>
    </message>
    <message>
        <source>Set Z to 0</source>
        <translation>Z la 0</translation>
    </message>
    <message>
        <source>Min Z of %1</source>
        <translation>Z minim din %1</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>Scară</translation>
    </message>
    <message>
        <source>1× (original)</source>
        <translation>1× (original)</translation>
    </message>
    <message>
        <source>%1×</source>
        <translation>%1×</translation>
    </message>
    <message>
        <source>Move to Position…</source>
        <translation>Mutare în poziție…</translation>
    </message>
    <message>
        <source>Set Shape &amp;&amp; Size…</source>
        <translation>Formă &amp;&amp; mărime…</translation>
    </message>
    <message>
        <source>Switch X with Y</source>
        <translation>Schimbă X cu Y</translation>
    </message>
    <message>
        <source>Locate File…</source>
        <translation>Localizare fișier…</translation>
    </message>
    <message>
        <source>Rebuild Octree</source>
        <translation>Reconstruire octree</translation>
    </message>
    <message>
        <source>Details…</source>
        <translation>Detalii…</translation>
    </message>
</context>
<context>
    <name>korvane::ControlPoints</name>
    <message>
        <source>Control points of %1 could not be read: %2</source>
        <translation>Punctele de control din %1 nu au putut fi citite: %2</translation>
    </message>
    <message>
        <source>Edge Detection is running. Finish or cancel it first.</source>
        <translation>Detectarea marginilor rulează. Finalizați-o sau anulați-o mai întâi.</translation>
    </message>
    <message>
        <source>Could not read %1, so X and Y were not switched.</source>
        <translation>%1 nu a putut fi citit, așa că X și Y nu au fost inversate.</translation>
    </message>
    <message>
        <source>X and Y switched for %1.</source>
        <translation>X și Y au fost inversate pentru %1.</translation>
    </message>
</context>
<context>
    <name>korvane::ControlsDialog</name>
    <message>
        <source>Controls</source>
        <translation>Comenzi</translation>
    </message>
    <message>
        <source>Display Focal Point Axis</source>
        <translation>Afișează axa punctului focal</translation>
    </message>
    <message>
        <source>Pick circle (radius = Snap radius)</source>
        <translation>Cerc de selecție (rază = raza de fixare)</translation>
    </message>
    <message>
        <source>Show circle when a vertex tool is armed</source>
        <translation>Arată cercul când o unealtă de vârfuri este activă</translation>
    </message>
    <message>
        <source>Show a world-space circle at the cursor while the Move / Delete / Insert Vertex tools are armed, sized to the Snap radius.</source>
        <translation>Arată la cursor un cerc în coordonate reale cât timp uneltele Mutare / Ștergere / Inserare vârf sunt active, de mărimea razei de fixare.</translation>
    </message>
    <message>
        <source>Show circle when Select is armed</source>
        <translation>Arată cercul când Selecția este activă</translation>
    </message>
    <message>
        <source>Show a world-space circle at the cursor while the Select tool is armed (or in OrbitRecenter navigation), sized to the Snap radius.</source>
        <translation>Arată la cursor un cerc în coordonate reale cât timp unealta Selecție este activă (sau în navigarea OrbitRecenter), de mărimea razei de fixare.</translation>
    </message>
    <message>
        <source>Show toolbar names when docked horizontally</source>
        <translation>Arată numele barelor de unelte când sunt andocate orizontal</translation>
    </message>
    <message>
        <source>When checked, each toolbar shows its name above the icons while docked horizontally (top / bottom). Vertically-docked toolbars never show their name.</source>
        <translation>Când este bifat, fiecare bară de unelte își arată numele deasupra pictogramelor cât timp este andocată orizontal (sus / jos). Barele andocate vertical nu își arată niciodată numele.</translation>
    </message>
    <message>
        <source>(None)</source>
        <translation>(Niciunul)</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Dispozitive</translation>
    </message>
    <message>
        <source>Primary Mouse:</source>
        <translation>Mouse principal:</translation>
    </message>
    <message>
        <source>Trackball:</source>
        <translation>Trackball:</translation>
    </message>
    <message>
        <source>Move a device to identify it…</source>
        <translation>Mișcați un dispozitiv pentru a-l identifica…</translation>
    </message>
    <message>
        <source>Identify:</source>
        <translation>Identificare:</translation>
    </message>
    <message>
        <source>Trackball Z sensitivity:</source>
        <translation>Sensibilitate Z trackball:</translation>
    </message>
    <message>
        <source>Last moved: %1</source>
        <translation>Ultimul mișcat: %1</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(niciunul)</translation>
    </message>
    <message>
        <source>Z coordinate</source>
        <translation>Coordonata Z</translation>
    </message>
    <message>
        <source>Geometry labels (attribute shown in 3D view)</source>
        <translation>Etichete geometrie (atributul afișat în vederea 3D)</translation>
    </message>
    <message>
        <source>GCP:</source>
        <translation>GCP:</translation>
    </message>
    <message>
        <source>Point:</source>
        <translation>Punct:</translation>
    </message>
    <message>
        <source>Polyline:</source>
        <translation>Polilinie:</translation>
    </message>
    <message>
        <source>Polygon:</source>
        <translation>Poligon:</translation>
    </message>
    <message>
        <source>Text size:</source>
        <translation>Mărime text:</translation>
    </message>
</context>
<context>
    <name>korvane::ConversionProgressDialog</name>
    <message>
        <source>Conversion Failed</source>
        <translation>Conversia a eșuat</translation>
    </message>
    <message>
        <source>Failed to convert point cloud to octree format.

Error: %1</source>
        <translation>Norul de puncte nu a putut fi convertit în format octree.

Eroare: %1</translation>
    </message>
</context>
<context>
    <name>korvane::DrawingCommits</name>
    <message>
        <source>Can&apos;t create the polyline — it needs at least 2 points with different coordinates.</source>
        <translation>Polilinia nu poate fi creată — are nevoie de cel puțin 2 puncte cu coordonate diferite.</translation>
    </message>
    <message>
        <source>Can&apos;t create the polygon — it needs at least 3 points with different coordinates.</source>
        <translation>Poligonul nu poate fi creat — are nevoie de cel puțin 3 puncte cu coordonate diferite.</translation>
    </message>
    <message>
        <source>Fence %1</source>
        <translation>Gard %1</translation>
    </message>
    <message>
        <source>Fence added (height %1 m, from the footprint&apos;s longer edge). Adjust Sides is armed — drag a corner up/down to change height, left/right to resize.</source>
        <translation>Gard adăugat (înălțime %1 m, după latura mai lungă a amprentei). Ajustarea laturilor este activă — trageți un colț în sus/jos pentru a schimba înălțimea, stânga/dreapta pentru a redimensiona.</translation>
    </message>
</context>
<context>
    <name>korvane::EdgeDetectionDock</name>
    <message>
        <source>Edge Detection</source>
        <translation>Detectare margini</translation>
    </message>
    <message>
        <source>Sidewalk Edge</source>
        <translation>Margine trotuar</translation>
    </message>
    <message>
        <source>Top corner of a curb (5–35 cm step), on the sidewalk side.</source>
        <translation>Colțul de sus al unei borduri (treaptă de 5–35 cm), pe partea trotuarului.</translation>
    </message>
    <message>
        <source>Road Edge</source>
        <translation>Margine drum</translation>
    </message>
    <message>
        <source>Bottom corner of a curb (5–35 cm step), where the road meets it.</source>
        <translation>Colțul de jos al unei borduri (treaptă de 5–35 cm), unde drumul o întâlnește.</translation>
    </message>
    <message>
        <source>Road Shoulder</source>
        <translation>Acostament</translation>
    </message>
    <message>
        <source>Edge of a road without a curb: a change of slope of 8° or more.</source>
        <translation>Marginea unui drum fără bordură: o schimbare de pantă de 8° sau mai mult.</translation>
    </message>
    <message>
        <source>Rail Head</source>
        <translation>Ciupercă de șină</translation>
    </message>
    <message>
        <source>Top centre of one rail (a narrow 8–25 cm high peak).</source>
        <translation>Centrul de sus al unei șine (un vârf îngust, înalt de 8–25 cm).</translation>
    </message>
    <message>
        <source>Wires</source>
        <translation>Conductori</translation>
    </message>
    <message>
        <source>Every wire within the search radius of a guide drawn on or near the wires — one polyline per wire, following the sag.</source>
        <translation>Fiecare conductor din raza de căutare a unui ghid desenat pe conductori sau lângă ei — o polilinie pentru fiecare conductor, urmând săgeata.</translation>
    </message>
    <message>
        <source>Multiple Edges Detection</source>
        <translation>Detectare margini multiple</translation>
    </message>
    <message>
        <source>Every step, slope change, narrow peak or surface end (with an upstand: its foot and its top) within the search radius — one polyline per edge.</source>
        <translation>Fiecare treaptă, schimbare de pantă, vârf îngust sau capăt de suprafață (cu o ridicătură: baza și vârful ei) din raza de căutare — o polilinie pentru fiecare margine.</translation>
    </message>
    <message>
        <source>Edge type:</source>
        <translation>Tip de margine:</translation>
    </message>
    <message>
        <source>Search radius:</source>
        <translation>Rază de căutare:</translation>
    </message>
    <message>
        <source>Profile spacing:</source>
        <translation>Distanța între profile:</translation>
    </message>
    <message>
        <source>Simplify tolerance:</source>
        <translation>Toleranță de simplificare:</translation>
    </message>
    <message>
        <source>Minimum distance between edges:</source>
        <translation>Distanța minimă între margini:</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automat</translation>
    </message>
    <message>
        <source>How far each side of the guide polyline to look for the edge — the radius of the white circle shown at the profile being analysed.</source>
        <translation>Cât de departe, de fiecare parte a poliliniei ghid, se caută marginea — raza cercului alb afișat la profilul analizat.</translation>
    </message>
    <message>
        <source>Distance between transversal profiles. Auto follows the point density and the bends.</source>
        <translation>Distanța dintre profilele transversale. Automat urmează densitatea punctelor și curbele.</translation>
    </message>
    <message>
        <source>Vertices closer than this to a straight line are removed from the result.</source>
        <translation>Vârfurile mai apropiate de o linie dreaptă decât această valoare sunt eliminate din rezultat.</translation>
    </message>
    <message>
        <source>Edges closer together than this are treated as one line. The detection itself cannot separate edges closer than about 30 cm (steps), 50 cm (slope changes) or 15 cm (narrow peaks), so smaller values change nothing for those.</source>
        <translation>Marginile mai apropiate decât această valoare sunt tratate ca o singură linie. Detectarea nu poate separa margini mai apropiate de circa 30 cm (trepte), 50 cm (schimbări de pantă) sau 15 cm (vârfuri înguste), deci valori mai mici nu schimbă nimic pentru acestea.</translation>
    </message>
    <message>
        <source>Show profile circles</source>
        <translation>Afișare cercuri de profil</translation>
    </message>
    <message>
        <source>Draw a circle at every analysed profile. The circles at the guide&apos;s ends and at the profile being analysed are always shown.</source>
        <translation>Desenează un cerc la fiecare profil analizat. Cercurile de la capetele ghidului și de la profilul analizat sunt afișate mereu.</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Pornire</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anulare</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Acceptare</translation>
    </message>
    <message>
        <source>Draw a guide polyline along the edge, then click it.</source>
        <translation>Desenați o polilinie ghid de-a lungul marginii, apoi faceți clic pe ea.</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuare</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pauză</translation>
    </message>
    <message>
        <source>Profiles: %1 / %2 — edge found in %3 %, bridged %4</source>
        <translation>Profile: %1 / %2 — margine găsită în %3 %, completate %4</translation>
    </message>
    <message>
        <source>Profile spacing: every %1 m (Auto; closer on bends)</source>
        <translation>Distanța între profile: la fiecare %1 m (Automat; mai des în curbe)</translation>
    </message>
    <message>
        <source>Profile spacing: every %1 m (closer on bends)</source>
        <translation>Distanța între profile: la fiecare %1 m (mai des în curbe)</translation>
    </message>
    <message>
        <source>%1 profiles too sparse (this edge type needs at least %2 points/m²).</source>
        <translation>%1 profile prea rare (acest tip de margine are nevoie de cel puțin %2 puncte/m²).</translation>
    </message>
    <message>
        <source>Processing — the end of the line may still adjust.</source>
        <translation>Procesare — capătul liniei se mai poate ajusta.</translation>
    </message>
</context>
<context>
    <name>korvane::EdgeDetectionFlow</name>
    <message>
        <source>Paused. Continue, Accept the part found so far, or Cancel.</source>
        <translation>Pauză. Continuați, acceptați partea găsită până acum sau anulați.</translation>
    </message>
    <message>
        <source>Draw a guide polyline along the edge, then click it.</source>
        <translation>Desenați o polilinie ghid de-a lungul marginii, apoi faceți clic pe ea.</translation>
    </message>
    <message>
        <source>Guide selected. Adjust the settings, then press Start.</source>
        <translation>Ghid selectat. Ajustați setările, apoi apăsați Pornire.</translation>
    </message>
    <message>
        <source>No visible point cloud around the guide polyline.</source>
        <translation>Niciun nor de puncte vizibil în jurul poliliniei ghid.</translation>
    </message>
    <message>
        <source>Reading the point cloud along the guide…</source>
        <translation>Se citește norul de puncte de-a lungul ghidului…</translation>
    </message>
    <message>
        <source>Edge Detection failed: %1</source>
        <translation>Detectarea marginilor a eșuat: %1</translation>
    </message>
    <message>
        <source>No edge found: the point cloud is too sparse for this edge type (needs at least %1 points/m²).</source>
        <translation>Nicio margine găsită: norul de puncte este prea rar pentru acest tip de margine (are nevoie de cel puțin %1 puncte/m²).</translation>
    </message>
    <message>
        <source>No edge of this type was found along the guide. Try another edge type or a wider search.</source>
        <translation>Nicio margine de acest tip nu a fost găsită de-a lungul ghidului. Încercați alt tip de margine sau o căutare mai largă.</translation>
    </message>
    <message>
        <source>Finishing…</source>
        <translation>Se finalizează…</translation>
    </message>
    <message>
        <source>Cancelled. Adjust the settings and press Start, or click another guide.</source>
        <translation>Anulat. Ajustați setările și apăsați Pornire sau faceți clic pe alt ghid.</translation>
    </message>
    <message>
        <source>Nothing to create — no edge was found.</source>
        <translation>Nimic de creat — nu s-a găsit nicio margine.</translation>
    </message>
    <message numerus="yes">
        <source>Created %n polyline(s). Click another guide polyline to continue.</source>
        <translation>
            <numerusform>S-a creat %n polilinie. Faceți clic pe altă polilinie ghid pentru a continua.</numerusform>
            <numerusform>S-au creat %n polilinii. Faceți clic pe altă polilinie ghid pentru a continua.</numerusform>
            <numerusform>S-au creat %n de polilinii. Faceți clic pe altă polilinie ghid pentru a continua.</numerusform>
        </translation>
    </message>
    <message>
        <source>Edge Detection is working</source>
        <translation>Detectarea marginilor lucrează</translation>
    </message>
    <message>
        <source>Edge Detection is working hard on the selected polyline.

To use other tools, Pause and Accept the result, or Cancel the process.</source>
        <translation>Detectarea marginilor lucrează intens pe polilinia selectată.

Pentru a folosi alte instrumente, puneți pauză și acceptați rezultatul sau anulați procesul.</translation>
    </message>
    <message>
        <source>Edge Detection: click a guide polyline.</source>
        <translation>Detectare margini: faceți clic pe o polilinie de ghidare.</translation>
    </message>
    <message>
        <source>Edge Detection: the guide must be an open polyline.</source>
        <translation>Detectare margini: ghidajul trebuie să fie o polilinie deschisă.</translation>
    </message>
    <message>
        <source>Open a project to create the polylines.</source>
        <translation>Deschideți un proiect pentru a crea poliliniile.</translation>
    </message>
</context>
<context>
    <name>korvane::EditedAttribsInspector</name>
    <message>
        <source>Edit Attributes</source>
        <translation>Editare atribute</translation>
    </message>
</context>
<context>
    <name>korvane::EditedAttribsModel</name>
    <message>
        <source>(unassigned)</source>
        <translation>(neatribuit)</translation>
    </message>
</context>
<context>
    <name>korvane::ExportCommands</name>
    <message>
        <source>the current shapefile (no longer part of the project)</source>
        <translation>shapefile-ul curent (nu mai face parte din proiect)</translation>
    </message>
    <message>
        <source>Cannot export: files of the current GDB or shapefile are missing.</source>
        <translation>Nu se poate exporta: lipsesc fișiere ale GDB-ului sau shapefile-ului curent.</translation>
    </message>
    <message>
        <source>Not found:
%1

Restore these files, or make another GDB or shapefile current, then export again.</source>
        <translation>Negăsite:
%1

Restaurați aceste fișiere sau faceți curent alt GDB sau shapefile, apoi exportați din nou.</translation>
    </message>
    <message>
        <source>A file with that name already exists and is loaded in the project:
%1

Please choose a different name or location.</source>
        <translation>Un fișier cu acest nume există deja și este încărcat în proiect:
%1

Alegeți alt nume sau altă locație.</translation>
    </message>
    <message>
        <source>Export Shape As</source>
        <translation>Exportare shapefile ca</translation>
    </message>
    <message>
        <source>Nothing to export — the project has no shapefile and no pending edits.</source>
        <translation>Nimic de exportat — proiectul nu are niciun shapefile și nicio editare nesalvată.</translation>
    </message>
    <message>
        <source>Export Shape As (Split by Type) — pick a base name</source>
        <translation>Exportare shapefile ca (separat pe tipuri) — alegeți un nume de bază</translation>
    </message>
    <message>
        <source>ESRI Shapefile (*.shp)</source>
        <translation>ESRI Shapefile (*.shp)</translation>
    </message>
    <message>
        <source>The following files already exist:

%1

Overwrite them?</source>
        <translation>Următoarele fișiere există deja:

%1

Le suprascrieți?</translation>
    </message>
    <message>
        <source>Exporting split shapefiles…</source>
        <translation>Se exportă shapefile-uri separate…</translation>
    </message>
    <message>
        <source>Exporting shapefile…</source>
        <translation>Se exportă shapefile-ul…</translation>
    </message>
    <message>
        <source>The export could not be started.</source>
        <translation>Exportul nu a putut fi pornit.</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Exportul a eșuat</translation>
    </message>
    <message>
        <source>Failed to write split shapefiles:
%1</source>
        <translation>Shapefile-urile separate nu au putut fi scrise:
%1</translation>
    </message>
    <message>
        <source>Failed to write shapefile:
%1</source>
        <translation>Shapefile-ul nu a putut fi scris:
%1</translation>
    </message>
    <message>
        <source>Exported split shapefiles: %1 points, %2 polylines, %3 polygons</source>
        <translation>Shapefile-uri separate exportate: %1 puncte, %2 polilinii, %3 poligoane</translation>
    </message>
    <message numerus="yes">
        <source> (%n field value(s) truncated to fit column width)</source>
        <translation>
            <numerusform> (%n valoare de câmp trunchiată pentru a încăpea în coloană)</numerusform>
            <numerusform> (%n valori de câmp trunchiate pentru a încăpea în coloană)</numerusform>
            <numerusform> (%n de valori de câmp trunchiate pentru a încăpea în coloană)</numerusform>
        </translation>
    </message>
    <message>
        <source>Exported shapefile: %1</source>
        <translation>Shapefile exportat: %1</translation>
    </message>
    <message>
        <source>Export DXF/DWG</source>
        <translation>Exportare DXF/DWG</translation>
    </message>
    <message>
        <source>AutoCAD DWG (*.dwg);;AutoCAD DXF (*.dxf)</source>
        <translation>AutoCAD DWG (*.dwg);;AutoCAD DXF (*.dxf)</translation>
    </message>
    <message>
        <source>Please choose a filename ending in .dxf or .dwg.</source>
        <translation>Alegeți un nume de fișier care se termină în .dxf sau .dwg.</translation>
    </message>
    <message>
        <source>DWG export requires the korvane-cad-convert tool, which was not found next to the application. DXF export does not require it.</source>
        <translation>Exportul DWG necesită utilitarul korvane-cad-convert, care nu a fost găsit lângă aplicație. Exportul DXF nu îl necesită.</translation>
    </message>
    <message>
        <source>%1 already exists.

Overwrite it?</source>
        <translation>%1 există deja.

Îl suprascrieți?</translation>
    </message>
    <message>
        <source>Could not create a temporary directory for the export.</source>
        <translation>Nu s-a putut crea un folder temporar pentru export.</translation>
    </message>
    <message>
        <source>Preparing geometry…</source>
        <translation>Se pregătește geometria…</translation>
    </message>
    <message>
        <source>Failed to prepare geometry for export:
%1</source>
        <translation>Geometria nu a putut fi pregătită pentru export:
%1</translation>
    </message>
    <message>
        <source>Failed to reload prepared geometry:
%1</source>
        <translation>Geometria pregătită nu a putut fi reîncărcată:
%1</translation>
    </message>
    <message>
        <source>Writing DXF…</source>
        <translation>Se scrie DXF…</translation>
    </message>
    <message>
        <source>Writing DWG…</source>
        <translation>Se scrie DWG…</translation>
    </message>
    <message>
        <source>Failed to write %1:
%2</source>
        <translation>%1 nu a putut fi scris:
%2</translation>
    </message>
    <message>
        <source>DWG</source>
        <translation>DWG</translation>
    </message>
    <message>
        <source>DXF</source>
        <translation>DXF</translation>
    </message>
    <message>
        <source>Exported %1</source>
        <translation>Exportat: %1</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anulare</translation>
    </message>
</context>
<context>
    <name>korvane::ExportOptionsDialog</name>
    <message>
        <source>Choose how to export:</source>
        <translation>Alegeți modul de export:</translation>
    </message>
    <message>
        <source>Single file (all geometry in one shapefile)</source>
        <translation>Un singur fișier (toată geometria într-un shapefile)</translation>
    </message>
    <message>
        <source>Separate files per geometry type (points, polylines, polygons)</source>
        <translation>Fișiere separate pe tip de geometrie (puncte, polilinii, poligoane)</translation>
    </message>
    <message>
        <source>Geometry to export:</source>
        <translation>Geometria de exportat:</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>Puncte</translation>
    </message>
    <message>
        <source>Polylines</source>
        <translation>Polilinii</translation>
    </message>
    <message>
        <source>Polygons</source>
        <translation>Poligoane</translation>
    </message>
    <message>
        <source>Export Visible Layers (use the left-panel visibility)</source>
        <translation>Exportă straturile vizibile (după vizibilitatea din panoul din stânga)</translation>
    </message>
    <message>
        <source>Only used layers (layers with at least one geometry)</source>
        <translation>Doar straturile folosite (cu cel puțin o geometrie)</translation>
    </message>
    <message>
        <source>Layers to export:</source>
        <translation>Straturi de exportat:</translation>
    </message>
    <message>
        <source>Export all layers</source>
        <translation>Exportă toate straturile</translation>
    </message>
    <message>
        <source>No layers selected — nothing to export.</source>
        <translation>Niciun strat selectat — nimic de exportat.</translation>
    </message>
    <message>
        <source>No geometry type selected — nothing to export.</source>
        <translation>Niciun tip de geometrie selectat — nimic de exportat.</translation>
    </message>
    <message>
        <source>Layers: visible in the left panel</source>
        <translation>Straturi: vizibile în panoul din stânga</translation>
    </message>
    <message>
        <source>Layers: custom selection</source>
        <translation>Straturi: selecție personalizată</translation>
    </message>
    <message>
        <source>Include the hidden layers</source>
        <translation>Include straturile ascunse</translation>
    </message>
    <message>
        <source>Layers hidden in the left panel are left out: %1.</source>
        <translation>Straturile ascunse în panoul din stânga sunt omise: %1.</translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation>%1 și încă %2</translation>
    </message>
</context>
<context>
    <name>korvane::FeatureCoordsWindow</name>
    <message>
        <source>Select All</source>
        <translation>Selectează tot</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Z</source>
        <translation>Z</translation>
    </message>
    <message>
        <source>Use the controls below to change the Z coordinate of the selected points.</source>
        <translation>Folosiți comenzile de mai jos pentru a modifica coordonata Z a punctelor selectate.</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Valoare</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Setează</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiere</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Reîmprospătare</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anulare</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>Punct</translation>
    </message>
    <message>
        <source>Polygon</source>
        <translation>Poligon</translation>
    </message>
    <message>
        <source>Polyline</source>
        <translation>Polilinie</translation>
    </message>
    <message>
        <source>Coords - %1, %2, %3, %4 %5</source>
        <translation>Coordonate - %1, %2, %3, %4 %5</translation>
    </message>
    <message>
        <source>(record deleted)</source>
        <translation>(înregistrare ștearsă)</translation>
    </message>
    <message>
        <source>Coords</source>
        <translation>Coordonate</translation>
    </message>
    <message>
        <source>Coords - %1, %2, %3, %4</source>
        <translation>Coordonate - %1, %2, %3, %4</translation>
    </message>
</context>
<context>
    <name>korvane::FileDetails</name>
    <message>
        <source>Another file is being copied into the project folder.</source>
        <translation>Un alt fișier se copiază în folderul proiectului.</translation>
    </message>
    <message>
        <source>The file is still being prepared for display. Try again when it has loaded.</source>
        <translation>Fișierul se pregătește încă pentru afișare. Încercați din nou după ce s-a încărcat.</translation>
    </message>
    <message>
        <source>Edge Detection is running. Finish or cancel it first.</source>
        <translation>Detectarea marginilor rulează. Finalizați-o sau anulați-o mai întâi.</translation>
    </message>
    <message>
        <source>Move into Project Folder</source>
        <translation>Mutare în folderul proiectului</translation>
    </message>
    <message>
        <source>Not enough free space in the project folder.

Needed: %1
Available: %2</source>
        <translation>Spațiu liber insuficient în folderul proiectului.

Necesar: %1
Disponibil: %2</translation>
    </message>
    <message>
        <source>Copy &quot;%1&quot; into the project folder (%2 in total, including companion and cache files)?

The project will use the copy from now on. The original file is kept.</source>
        <translation>Copiați „%1” în folderul proiectului (%2 în total, inclusiv fișierele însoțitoare și cache)?

De acum proiectul va folosi copia. Fișierul original se păstrează.</translation>
    </message>
    <message>
        <source>A file with this name is already in the project folder, so the copy will be named &quot;%1&quot;.</source>
        <translation>Un fișier cu acest nume există deja în folderul proiectului, așa că copia se va numi „%1”.</translation>
    </message>
    <message>
        <source>Copying &quot;%1&quot; into the project folder…</source>
        <translation>Se copiază „%1” în folderul proiectului…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anulare</translation>
    </message>
    <message>
        <source>The file could not be copied. The project still uses the original file.

%1</source>
        <translation>Fișierul nu a putut fi copiat. Proiectul folosește în continuare fișierul original.

%1</translation>
    </message>
</context>
<context>
    <name>korvane::FileDetailsDialog</name>
    <message>
        <source>File Details</source>
        <translation>Detalii fișier</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nume:</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Copiază calea</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Cale:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Mărime:</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>Amplasare:</translation>
    </message>
    <message>
        <source>Move into Project Folder</source>
        <translation>Mută în folderul proiectului</translation>
    </message>
    <message>
        <source>Copy this file into the project folder and use the copy from now on. The original file is kept.</source>
        <translation>Copiază acest fișier în folderul proiectului și folosește de acum copia. Fișierul original se păstrează.</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Fișierul nu a fost găsit</translation>
    </message>
    <message>
        <source>Inside the project folder</source>
        <translation>În folderul proiectului</translation>
    </message>
    <message>
        <source>Outside the project folder</source>
        <translation>În afara folderului proiectului</translation>
    </message>
    <message>
        <source>This file is already in the project folder.</source>
        <translation>Acest fișier este deja în folderul proiectului.</translation>
    </message>
    <message>
        <source>The file was not found, so it cannot be copied.</source>
        <translation>Fișierul nu a fost găsit, deci nu poate fi copiat.</translation>
    </message>
    <message>
        <source>Path copied</source>
        <translation>Cale copiată</translation>
    </message>
</context>
<context>
    <name>korvane::FileLoading</name>
    <message>
        <source>File Not Found</source>
        <translation>Fișier negăsit</translation>
    </message>
    <message>
        <source>The file could not be found on disk:
%1</source>
        <translation>Fișierul nu a fost găsit pe disc:
%1</translation>
    </message>
    <message>
        <source>Add Files to Project</source>
        <translation>Adăugare fișiere în proiect</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is already part of this project. You cannot add it multiple times.</source>
        <translation>„%1” face deja parte din acest proiect. Nu îl puteți adăuga de mai multe ori.</translation>
    </message>
    <message>
        <source>Cross-region file</source>
        <translation>Fișier din altă regiune</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is %2 km away from the nearest cloud already in this project.</source>
        <translation>„%1” se află la %2 km de cel mai apropiat nor din acest proiect.</translation>
    </message>
    <message>
        <source>We recommend keeping clouds from different regions in separate projects — mixing distant clouds in one viewport is usually not what you want and may degrade rendering quality.

Choose Ignore to add the file anyway, or Cancel to drop it.</source>
        <translation>Vă recomandăm să păstrați norii din regiuni diferite în proiecte separate — norii îndepărtați amestecați într-o singură vizualizare nu sunt de obicei ce doriți și pot scădea calitatea randării.

Alegeți Ignorare pentru a adăuga totuși fișierul sau Anulare pentru a renunța la el.</translation>
    </message>
    <message>
        <source>Invalid LAS file</source>
        <translation>Fișier LAS nevalid</translation>
    </message>
    <message>
        <source>The file could not be read as LAS or LAZ:
%1</source>
        <translation>Fișierul nu a putut fi citit ca LAS sau LAZ:
%1</translation>
    </message>
    <message>
        <source>Conversion Error</source>
        <translation>Eroare de conversie</translation>
    </message>
    <message>
        <source>Failed to convert %1 to octree.

%2</source>
        <translation>Conversia %1 în octree a eșuat.

%2</translation>
    </message>
    <message>
        <source>Octree Error</source>
        <translation>Eroare octree</translation>
    </message>
    <message>
        <source>Failed to parse octree metadata:
%1

Error: %2</source>
        <translation>Metadatele octree nu au putut fi interpretate:
%1

Eroare: %2</translation>
    </message>
    <message>
        <source>Failed to parse octree hierarchy:
%1

Error: %2</source>
        <translation>Ierarhia octree nu a putut fi interpretată:
%1

Eroare: %2</translation>
    </message>
    <message>
        <source>Failed to open octree.bin:
%1/octree.bin

Error: %2</source>
        <translation>octree.bin nu a putut fi deschis:
%1/octree.bin

Eroare: %2</translation>
    </message>
    <message>
        <source>Shapefile Load Error</source>
        <translation>Eroare la încărcarea shapefile-ului</translation>
    </message>
    <message>
        <source>Failed to load shapefile:
%1

%2</source>
        <translation>Shapefile-ul nu a putut fi încărcat:
%1

%2</translation>
    </message>
    <message>
        <source>Hidden &quot;%1&quot; — it is far (&gt;100 km) from &quot;%2&quot;. Re-enable in Project Files.</source>
        <translation>„%1” a fost ascuns — este departe (&gt;100 km) de „%2”. Îl puteți reactiva în Fișierele proiectului.</translation>
    </message>
    <message>
        <source>Hidden %1 clouds far (&gt;100 km) from &quot;%2&quot;. Re-enable in Project Files.</source>
        <translation>Au fost ascunși %1 nori aflați departe (&gt;100 km) de „%2”. Îi puteți reactiva în Fișierele proiectului.</translation>
    </message>
    <message numerus="yes">
        <source>%n point file(s) lie more than 100 km from the rest and may not display correctly — likely a different coordinate system: %1.</source>
        <translation>
            <numerusform>%n fișier de puncte se află la peste 100 km de celelalte și s-ar putea să nu se afișeze corect — probabil alt sistem de coordonate: %1.</numerusform>
            <numerusform>%n fișiere de puncte se află la peste 100 km de celelalte și s-ar putea să nu se afișeze corect — probabil alt sistem de coordonate: %1.</numerusform>
            <numerusform>%n de fișiere de puncte se află la peste 100 km de celelalte și s-ar putea să nu se afișeze corect — probabil alt sistem de coordonate: %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>Import Error</source>
        <translation>Eroare de import</translation>
    </message>
    <message>
        <source>Failed to read text point file:
%1

%2</source>
        <translation>Fișierul text de puncte nu a putut fi citit:
%1

%2</translation>
    </message>
    <message>
        <source>Failed to convert text points to LAS:
%1

%2</source>
        <translation>Punctele din fișierul text nu au putut fi convertite în LAS:
%1

%2</translation>
    </message>
    <message>
        <source>Converting PCD to LAS: %1...</source>
        <translation>Conversie PCD în LAS: %1...</translation>
    </message>
    <message>
        <source>Reading E57: %1...</source>
        <translation>Citire E57: %1...</translation>
    </message>
    <message>
        <source>Reading points from %1...</source>
        <translation>Citire puncte din %1...</translation>
    </message>
    <message>
        <source>Failed to convert PCD to LAS:
%1

%2</source>
        <translation>Conversia PCD în LAS a eșuat:
%1

%2</translation>
    </message>
    <message>
        <source>Failed to read E57 file:
%1

%2</source>
        <translation>Fișierul E57 nu a putut fi citit:
%1

%2</translation>
    </message>
    <message>
        <source>Failed to read point file:
%1

%2</source>
        <translation>Fișierul de puncte nu a putut fi citit:
%1

%2</translation>
    </message>
</context>
<context>
    <name>korvane::GcpLabelCombo</name>
    <message>
        <source>None</source>
        <translation>Nimic</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Z coordinate</source>
        <translation>Coordonata Z</translation>
    </message>
    <message>
        <source>ID &amp; Z coordinate</source>
        <translation>ID &amp; coordonata Z</translation>
    </message>
</context>
<context>
    <name>korvane::GcpShapeSizeDialog</name>
    <message>
        <source>Set Shape &amp; Size — %1</source>
        <translation>Formă &amp; mărime — %1</translation>
    </message>
    <message>
        <source>The label below applies to all control points of the project, not only to this file.</source>
        <translation>Eticheta de mai jos se aplică tuturor punctelor de control din proiect, nu doar acestui fișier.</translation>
    </message>
    <message>
        <source>Applies to all control-point files of the project.</source>
        <translation>Se aplică tuturor fișierelor de puncte de control din proiect.</translation>
    </message>
    <message>
        <source>Label:</source>
        <translation>Etichetă:</translation>
    </message>
</context>
<context>
    <name>korvane::GcpShapeSizeWidget</name>
    <message>
        <source>GCP dimension</source>
        <translation>Dimensiune GCP</translation>
    </message>
    <message>
        <source>Circle</source>
        <translation>Cerc</translation>
    </message>
    <message>
        <source>Triangle</source>
        <translation>Triunghi</translation>
    </message>
    <message>
        <source>Rhombus</source>
        <translation>Romb</translation>
    </message>
    <message>
        <source>GCP shape</source>
        <translation>Formă GCP</translation>
    </message>
</context>
<context>
    <name>korvane::HeightProfileDock</name>
    <message>
        <source>Height Profile</source>
        <translation>Profil de înălțime</translation>
    </message>
    <message>
        <source>Not implemented</source>
        <translation>Neimplementat</translation>
    </message>
    <message>
        <source>Background color:</source>
        <translation>Culoare fundal:</translation>
    </message>
    <message>
        <source>Background colour…</source>
        <translation>Culoare fundal…</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation>Lățime:</translation>
    </message>
    <message>
        <source>Zoom out (−)</source>
        <translation>Micșorare (−)</translation>
    </message>
    <message>
        <source>Reset zoom (1:1)</source>
        <translation>Resetare zoom (1:1)</translation>
    </message>
    <message>
        <source>Zoom in (+)</source>
        <translation>Mărire (+)</translation>
    </message>
    <message>
        <source>Full detail</source>
        <translation>Detaliu complet</translation>
    </message>
    <message>
        <source>Re-read the band at full fidelity from disk. Slower than the auto-refresh but shows every in-band point.</source>
        <translation>Recitește banda de pe disc la fidelitate completă. Mai lent decât reîmprospătarea automată, dar arată fiecare punct din bandă.</translation>
    </message>
    <message>
        <source>save POINTS</source>
        <translation>salvare PUNCTE</translation>
    </message>
    <message>
        <source>save LAS</source>
        <translation>salvare LAS</translation>
    </message>
    <message>
        <source>Profile background colour</source>
        <translation>Culoarea de fundal a profilului</translation>
    </message>
</context>
<context>
    <name>korvane::HeightProfileFlow</name>
    <message>
        <source>Computing profile…</source>
        <translation>Se calculează profilul…</translation>
    </message>
    <message>
        <source>Save profile as LAS</source>
        <translation>Salvare profil ca LAS</translation>
    </message>
    <message>
        <source>No profile band is currently defined.</source>
        <translation>Nu este definită nicio bandă de profil.</translation>
    </message>
    <message>
        <source>Wrote %1 points to %2</source>
        <translation>S-au scris %1 puncte în %2</translation>
    </message>
    <message>
        <source>Failed to write LAS file:
%1</source>
        <translation>Scrierea fișierului LAS a eșuat:
%1</translation>
    </message>
    <message>
        <source>LAS files (*.las)</source>
        <translation>Fișiere LAS (*.las)</translation>
    </message>
</context>
<context>
    <name>korvane::HeightProfilePlotCanvas</name>
    <message>
        <source>No profile defined.</source>
        <translation>Niciun profil definit.</translation>
    </message>
    <message>
        <source>No points in band.</source>
        <translation>Niciun punct în bandă.</translation>
    </message>
    <message>
        <source>distance (m)</source>
        <translation>distanță (m)</translation>
    </message>
    <message>
        <source>elevation (m)</source>
        <translation>cotă (m)</translation>
    </message>
</context>
<context>
    <name>korvane::LayerKeyShortcutsDialog</name>
    <message>
        <source>Layers Key Shortcuts</source>
        <translation>Taste rapide pentru straturi</translation>
    </message>
    <message>
        <source>Restore Defaults</source>
        <translation>Restabilește valorile implicite</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(niciunul)</translation>
    </message>
    <message>
        <source>%1 — %2 (not in this project)</source>
        <translation>%1 — %2 (nu există în acest proiect)</translation>
    </message>
</context>
<context>
    <name>korvane::LayerTable</name>
    <message>
        <source>unknown type letter &apos;%1&apos;</source>
        <translation>literă de tip necunoscută „%1”</translation>
    </message>
    <message>
        <source>type field is empty or contains no recognized letters</source>
        <translation>câmpul tip este gol sau nu conține nicio literă recunoscută</translation>
    </message>
    <message>
        <source>Layer codes file not found: %1</source>
        <translation>Fișierul cu codurile straturilor nu a fost găsit: %1</translation>
    </message>
    <message>
        <source>Cannot open layer codes file: %1</source>
        <translation>Nu se poate deschide fișierul cu codurile straturilor: %1</translation>
    </message>
    <message>
        <source>Row %1: expected 3 fields, got %2</source>
        <translation>Rândul %1: se așteptau 3 câmpuri, s-au găsit %2</translation>
    </message>
    <message>
        <source>Row %1: layer name field is empty</source>
        <translation>Rândul %1: câmpul cu numele stratului este gol</translation>
    </message>
    <message>
        <source>Row %1: layer type field is empty</source>
        <translation>Rândul %1: câmpul cu tipul stratului este gol</translation>
    </message>
    <message>
        <source>Row %1: layer code field is empty</source>
        <translation>Rândul %1: câmpul cu codul stratului este gol</translation>
    </message>
    <message>
        <source>Row %1: %2</source>
        <translation>Rândul %1: %2</translation>
    </message>
    <message>
        <source>Row %1: layer code &apos;%2&apos; is not a valid integer</source>
        <translation>Rândul %1: codul de strat „%2” nu este un număr întreg valid</translation>
    </message>
    <message>
        <source>Row %1: duplicate layer code %2 (first seen on row %3)</source>
        <translation>Rândul %1: cod de strat duplicat %2 (apărut prima dată pe rândul %3)</translation>
    </message>
    <message>
        <source>Layer codes file is empty</source>
        <translation>Fișierul cu codurile straturilor este gol</translation>
    </message>
</context>
<context>
    <name>korvane::LayersDataDialog</name>
    <message>
        <source>New Layer</source>
        <translation>Strat nou</translation>
    </message>
    <message>
        <source>Add Layer</source>
        <translation>Adaugă strat</translation>
    </message>
    <message>
        <source>Numeric layer code; must be unique</source>
        <translation>Cod numeric al stratului; trebuie să fie unic</translation>
    </message>
    <message>
        <source>Code:</source>
        <translation>Cod:</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nume:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Tip:</translation>
    </message>
    <message>
        <source>Color:</source>
        <translation>Culoare:</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Creează</translation>
    </message>
    <message>
        <source>Layer Color</source>
        <translation>Culoarea stratului</translation>
    </message>
    <message>
        <source>Name cannot be empty.</source>
        <translation>Numele nu poate fi gol.</translation>
    </message>
    <message>
        <source>Layer code must be a positive integer.</source>
        <translation>Codul stratului trebuie să fie un număr întreg pozitiv.</translation>
    </message>
    <message>
        <source>Layer code %1 is already in use. Please choose a different code.</source>
        <translation>Codul de strat %1 este deja folosit. Alegeți alt cod.</translation>
    </message>
    <message>
        <source>Layers Data</source>
        <translation>Date straturi</translation>
    </message>
    <message>
        <source>Add a new layer</source>
        <translation>Adaugă un strat nou</translation>
    </message>
    <message>
        <source>Export to CSV…</source>
        <translation>Exportă în CSV…</translation>
    </message>
    <message>
        <source>Export these layers to a CSV usable as the layer source for a new project</source>
        <translation>Exportă aceste straturi într-un CSV utilizabil ca sursă de straturi pentru un proiect nou</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>Cod</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Culoare</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nume</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Acțiuni</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>Punct</translation>
    </message>
    <message>
        <source>Polyline</source>
        <translation>Polilinie</translation>
    </message>
    <message>
        <source>Polygon</source>
        <translation>Poligon</translation>
    </message>
    <message>
        <source>&lt;none&gt;</source>
        <translation>&lt;niciunul&gt;</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Șterge</translation>
    </message>
    <message>
        <source>This layer has geometry and cannot be deleted.</source>
        <translation>Acest strat are geometrie și nu poate fi șters.</translation>
    </message>
    <message>
        <source>This is the current drawing layer and cannot be deleted.</source>
        <translation>Acesta este stratul curent de desenare și nu poate fi șters.</translation>
    </message>
    <message>
        <source>Delete Layer</source>
        <translation>Ștergere strat</translation>
    </message>
    <message>
        <source>Delete layer &quot;%1&quot; (code %2)? This cannot be undone.</source>
        <translation>Ștergeți stratul „%1” (cod %2)? Operația nu poate fi anulată.</translation>
    </message>
    <message>
        <source>Export Layers to CSV</source>
        <translation>Export straturi în CSV</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Fișiere CSV (*.csv)</translation>
    </message>
    <message>
        <source>Could not open the file for writing:
%1</source>
        <translation>Fișierul nu a putut fi deschis pentru scriere:
%1</translation>
    </message>
    <message>
        <source>An error occurred while writing:
%1</source>
        <translation>A apărut o eroare la scriere:
%1</translation>
    </message>
    <message numerus="yes">
        <source>Exported %n layer(s) to:
%1</source>
        <translation>
            <numerusform>Am exportat %n strat în:
%1</numerusform>
            <numerusform>Am exportat %n straturi în:
%1</numerusform>
            <numerusform>Am exportat %n de straturi în:
%1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Note: %n layer name(s) contained a comma, which was replaced with a space so the file re-imports correctly.</source>
        <translation>
            <numerusform>Notă: %n nume de strat conținea o virgulă, înlocuită cu un spațiu pentru ca fișierul să se reimporte corect.</numerusform>
            <numerusform>Notă: %n nume de straturi conțineau o virgulă, înlocuită cu un spațiu pentru ca fișierul să se reimporte corect.</numerusform>
            <numerusform>Notă: %n de nume de straturi conțineau o virgulă, înlocuită cu un spațiu pentru ca fișierul să se reimporte corect.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>korvane::MainWindow</name>
    <message>
        <source>Failed to save project.</source>
        <translation>Proiectul nu a putut fi salvat.</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(niciunul)</translation>
    </message>
    <message>
        <source>Controls</source>
        <translation>Comenzi</translation>
    </message>
    <message>
        <source>Viewport</source>
        <translation>Vedere 3D</translation>
    </message>
    <message>
        <source>The 3D viewport is in a separate window.</source>
        <translation>Vederea 3D este într-o fereastră separată.</translation>
    </message>
    <message>
        <source>Bring the viewport back</source>
        <translation>Readu vederea 3D în fereastra principală</translation>
    </message>
    <message>
        <source>Could not restore the default layout</source>
        <translation>Aranjamentul implicit nu a putut fi restaurat</translation>
    </message>
    <message>
        <source>%1 px</source>
        <translation>%1 px</translation>
    </message>
    <message>
        <source>Exit Full Screen</source>
        <translation>Ieșire din ecran complet</translation>
    </message>
    <message>
        <source>Enter Full Screen</source>
        <translation>Ecran complet</translation>
    </message>
    <message>
        <source>Plane snap (1)</source>
        <translation>Aliniere la plan (1)</translation>
    </message>
    <message>
        <source>2D snap (2)</source>
        <translation>Aliniere 2D (2)</translation>
    </message>
    <message>
        <source>3D snap (3)</source>
        <translation>Aliniere 3D (3)</translation>
    </message>
    <message>
        <source>Snap to las (5)</source>
        <translation>Aliniere la las (5)</translation>
    </message>
    <message>
        <source>Snap to Vertex then Line (4)</source>
        <translation>Aliniere la vârf, apoi la linie (4)</translation>
    </message>
    <message>
        <source>Snap to Terrain (T)</source>
        <translation>Aliniere la teren (T)</translation>
    </message>
    <message>
        <source>Snap to Orthophoto (0)</source>
        <translation>Aliniere la ortofotoplan (0)</translation>
    </message>
    <message>
        <source>Auto-Complete (C)</source>
        <translation>Completare automată (C)</translation>
    </message>
    <message>
        <source>Union (U)</source>
        <translation>Reuniune (U)</translation>
    </message>
    <message>
        <source>Intersect</source>
        <translation>Intersecție</translation>
    </message>
    <message>
        <source>Point (P)</source>
        <translation>Punct (P)</translation>
    </message>
    <message>
        <source>Polyline (L)</source>
        <translation>Polilinie (L)</translation>
    </message>
    <message>
        <source>Polygon (G)</source>
        <translation>Poligon (G)</translation>
    </message>
    <message>
        <source>Polygon auto-complete (H)</source>
        <translation>Poligon cu completare automată (H)</translation>
    </message>
    <message>
        <source>Circle (O)</source>
        <translation>Cerc (O)</translation>
    </message>
    <message>
        <source>Arc (A)</source>
        <translation>Arc (A)</translation>
    </message>
    <message>
        <source>Rectangle (R)</source>
        <translation>Dreptunghi (R)</translation>
    </message>
    <message>
        <source>Cut (N)</source>
        <translation>Tăiere (N)</translation>
    </message>
    <message>
        <source>Draw Fence</source>
        <translation>Desenare gard</translation>
    </message>
    <message>
        <source>(6) Sphere</source>
        <translation>(6) Sferă</translation>
    </message>
    <message>
        <source>(7) World axes</source>
        <translation>(7) Axele lumii</translation>
    </message>
    <message>
        <source>(8) World-aligned cube</source>
        <translation>(8) Cub aliniat la axele lumii</translation>
    </message>
    <message>
        <source>(9) World axes in sphere</source>
        <translation>(9) Axele lumii în sferă</translation>
    </message>
    <message>
        <source>Delete Selection (DEL)</source>
        <translation>Ștergere selecție (DEL)</translation>
    </message>
    <message>
        <source>Delete Vertex (D)</source>
        <translation>Ștergere vârf (D)</translation>
    </message>
    <message>
        <source>Move Vertex (M)</source>
        <translation>Mutare vârf (M)</translation>
    </message>
    <message>
        <source>Insert Vertex (I)</source>
        <translation>Inserare vârf (I)</translation>
    </message>
    <message>
        <source>Snap</source>
        <translation>Aliniere</translation>
    </message>
    <message>
        <source>Vectoring mode</source>
        <translation>Mod de vectorizare</translation>
    </message>
    <message>
        <source>Draw Object</source>
        <translation>Obiect de desenat</translation>
    </message>
    <message>
        <source>Cursor 3D</source>
        <translation>Cursor 3D</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Ștergere</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Mutare</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Inserare</translation>
    </message>
    <message>
        <source>&amp;Editing</source>
        <translation>&amp;Editare</translation>
    </message>
    <message>
        <source>&amp;New Project...</source>
        <translation>Proiect &amp;nou...</translation>
    </message>
    <message>
        <source>&amp;Open Project...</source>
        <translation>&amp;Deschidere proiect...</translation>
    </message>
    <message>
        <source>&amp;Save Project</source>
        <translation>&amp;Salvare proiect</translation>
    </message>
    <message>
        <source>&amp;Close Project</source>
        <translation>&amp;Închidere proiect</translation>
    </message>
    <message>
        <source>&amp;Log In...</source>
        <translation>&amp;Autentificare...</translation>
    </message>
    <message>
        <source>&amp;Register...</source>
        <translation>Î&amp;nregistrare...</translation>
    </message>
    <message>
        <source>&amp;Convert to Octree...</source>
        <translation>&amp;Conversie în octree...</translation>
    </message>
    <message>
        <source>Log &amp;Out</source>
        <translation>Deco&amp;nectare</translation>
    </message>
    <message>
        <source>&amp;Delete Account...</source>
        <translation>Ș&amp;tergere cont...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Ieșire</translation>
    </message>
    <message>
        <source>Recent Projects</source>
        <translation>Proiecte recente</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fișier</translation>
    </message>
    <message>
        <source>&amp;About Korvane...</source>
        <translation>&amp;Despre Korvane...</translation>
    </message>
    <message>
        <source>Tool Reference...</source>
        <translation>Ghidul instrumentelor...</translation>
    </message>
    <message>
        <source>Terms of Use &amp;&amp; Privacy...</source>
        <translation>Termeni de utilizare și confidențialitate...</translation>
    </message>
    <message>
        <source>Check for &amp;Updates...</source>
        <translation>Căutare &amp;actualizări...</translation>
    </message>
    <message>
        <source>Send &amp;Feedback...</source>
        <translation>Trimitere &amp;părere...</translation>
    </message>
    <message>
        <source>Report an &amp;Issue...</source>
        <translation>Raportare &amp;problemă...</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Ajutor</translation>
    </message>
    <message>
        <source>Status: disabled</source>
        <translation>Stare: dezactivat</translation>
    </message>
    <message>
        <source>Export Shape &amp;As...</source>
        <translation>Exportare shapefile c&amp;a...</translation>
    </message>
    <message>
        <source>Export &amp;DXF/DWG...</source>
        <translation>Exportare &amp;DXF/DWG...</translation>
    </message>
    <message>
        <source>Shape &amp;DBF Data</source>
        <translation>Date shape &amp;DBF</translation>
    </message>
    <message>
        <source>Layers Data</source>
        <translation>Date straturi</translation>
    </message>
    <message>
        <source>Project Info...</source>
        <translation>Informații proiect...</translation>
    </message>
    <message>
        <source>Project Settings...</source>
        <translation>Setări proiect...</translation>
    </message>
    <message>
        <source>&amp;Project</source>
        <translation>&amp;Proiect</translation>
    </message>
    <message>
        <source>&amp;Record Session</source>
        <translation>&amp;Înregistrare sesiune</translation>
    </message>
    <message>
        <source>Show Octree Boxes</source>
        <translation>Afișare cutii octree</translation>
    </message>
    <message>
        <source>&amp;Self-Test...</source>
        <translation>&amp;Autotest...</translation>
    </message>
    <message>
        <source>&amp;Record &amp;&amp; Play</source>
        <translation>Înregist&amp;rare și redare</translation>
    </message>
    <message>
        <source>&amp;Tests</source>
        <translation>&amp;Teste</translation>
    </message>
    <message>
        <source>Any (S)</source>
        <translation>Oricare (S)</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>Punct</translation>
    </message>
    <message>
        <source>Polyline</source>
        <translation>Polilinie</translation>
    </message>
    <message>
        <source>Polygon</source>
        <translation>Poligon</translation>
    </message>
    <message>
        <source>&amp;Select</source>
        <translation>Se&amp;lectare</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Română</source>
        <translation>Română</translation>
    </message>
    <message>
        <source>Controls...</source>
        <translation>Comenzi...</translation>
    </message>
    <message>
        <source>Layers Key Shortcuts...</source>
        <translation>Taste rapide pentru straturi...</translation>
    </message>
    <message>
        <source>Appearance...</source>
        <translation>Aspect...</translation>
    </message>
    <message>
        <source>Splat Budget...</source>
        <translation>Buget splat...</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Activat</translation>
    </message>
    <message>
        <source>Copy Connection URL</source>
        <translation>Copiere URL de conectare</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Limbă</translation>
    </message>
    <message>
        <source>MCP Server</source>
        <translation>Server MCP</translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation>&amp;Setări</translation>
    </message>
    <message>
        <source>Restore Default Layout</source>
        <translation>Restaurare aranjament implicit</translation>
    </message>
    <message>
        <source>Session Recorder</source>
        <translation>Înregistrator de sesiune</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Vizualizare</translation>
    </message>
    <message>
        <source>Snap radius:</source>
        <translation>Rază de aliniere:</translation>
    </message>
    <message>
        <source>Ortho</source>
        <translation>Orto</translation>
    </message>
    <message>
        <source>Z Control</source>
        <translation>Control Z</translation>
    </message>
    <message>
        <source>Stereo depth source (shortcut: Z).

Checked — the trackball drives the 3D cursor&apos;s Z.
Unchecked — the cursor snaps to Terrain and LAS automatically, as it does in mono.

Available in Stereo mode only; resets to unchecked each time Stereo is entered.</source>
        <translation>Sursa adâncimii în stereo (tastă rapidă: Z).

Bifat — trackball-ul controlează Z-ul cursorului 3D.
Debifat — cursorul se aliniază automat la teren și la LAS, ca în modul mono.

Disponibil doar în modul stereo; se debifează de fiecare dată când se intră în stereo.</translation>
    </message>
    <message>
        <source>GoTo</source>
        <translation>Salt la</translation>
    </message>
    <message>
        <source>Move the camera to a typed X / Y / Z location</source>
        <translation>Mută camera la o poziție X / Y / Z introdusă</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Editare</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Vizualizare</translation>
    </message>
    <message>
        <source>Trackball: (None) — assign one in Settings → Controls to control Z</source>
        <translation>Trackball: (niciunul) — alocați unul în Setări → Comenzi pentru a controla Z</translation>
    </message>
    <message>
        <source>X=%1  Y=%2  Z=%3</source>
        <translation>X=%1  Y=%2  Z=%3</translation>
    </message>
    <message>
        <source>Draw Point (P)</source>
        <translation>Desenare punct (P)</translation>
    </message>
    <message>
        <source>Draw Polyline (L) — left-click to add vertices, right-click to finish; Esc discards</source>
        <translation>Desenare polilinie (L) — clic stânga adaugă vârfuri, clic dreapta încheie; Esc renunță</translation>
    </message>
    <message>
        <source>Draw Polygon (G) — left-click to add vertices; Enter, right-click or a click on the first vertex closes it; Esc discards</source>
        <translation>Desenare poligon (G) — clic stânga adaugă vârfuri; Enter, clic dreapta sau clic pe primul vârf îl închide; Esc renunță</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automat</translation>
    </message>
    <message>
        <source>Circle</source>
        <translation>Cerc</translation>
    </message>
    <message>
        <source>Draw Circle (O) — click centre then radius point</source>
        <translation>Desenare cerc (O) — clic pe centru, apoi pe un punct al razei</translation>
    </message>
    <message>
        <source>Arc</source>
        <translation>Arc</translation>
    </message>
    <message>
        <source>Draw Arc (A) — click start, end, then a point on the arc</source>
        <translation>Desenare arc (A) — clic pe început, pe sfârșit, apoi pe un punct al arcului</translation>
    </message>
    <message>
        <source>Curve</source>
        <translation>Curbă</translation>
    </message>
    <message>
        <source>Draw Curve (V) — left-click to add control points, right-click to finish; tessellated as a smooth Catmull-Rom polyline</source>
        <translation>Desenare curbă (V) — clic stânga adaugă puncte de control, clic dreapta termină; rezultă o polilinie netedă Catmull-Rom</translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation>Dreptunghi</translation>
    </message>
    <message>
        <source>Draw Rectangle (R): three clicks — the first two define one edge, the third sets the perpendicular width within the plane through all three points.</source>
        <translation>Desenare dreptunghi (R): trei clicuri — primele două definesc o latură, al treilea stabilește lățimea perpendiculară în planul care trece prin cele trei puncte.</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Tăiere</translation>
    </message>
    <message>
        <source>Cut (N) — draw a stroke across a polygon (twice) or a polyline (once), then right-click to split it; Esc discards</source>
        <translation>Tăiere (N) — trasați o linie peste un poligon (de două ori) sau peste o polilinie (o dată), apoi clic dreapta pentru a-l împărți; Esc renunță</translation>
    </message>
    <message>
        <source>Poly→Polygon</source>
        <translation>Poli→Poligon</translation>
    </message>
    <message>
        <source>Polygon from Polylines (Y) — left-click a polyline that closes into a polygon</source>
        <translation>Poligon din polilinii (Y) — clic stânga pe o polilinie care se închide într-un poligon</translation>
    </message>
    <message>
        <source>Explode Polygon</source>
        <translation>Descompunere poligon</translation>
    </message>
    <message>
        <source>Explode Polygon (X): click a polygon&apos;s boundary to open it into a polyline starting and ending at that point.</source>
        <translation>Descompunere poligon (X): clic pe conturul unui poligon pentru a-l deschide într-o polilinie care începe și se termină în acel punct.</translation>
    </message>
    <message>
        <source>Edge Detection</source>
        <translation>Detectare margini</translation>
    </message>
    <message>
        <source>Edge Detection: click a guide polyline drawn beside a curb, road edge or rail, or along overhead wires — the tool proposes precise 3D polylines along them.</source>
        <translation>Detectare margini: clic pe o polilinie de ghidare desenată lângă o bordură, marginea unui drum sau o șină, ori de-a lungul unor cabluri aeriene — instrumentul propune polilinii 3D precise de-a lungul lor.</translation>
    </message>
    <message>
        <source>Join Polygons</source>
        <translation>Unire poligoane</translation>
    </message>
    <message>
        <source>Join Polygons: click two polygons that share a common edge to merge them into one (the shared edge is removed).</source>
        <translation>Unire poligoane: clic pe două poligoane cu o latură comună pentru a le uni într-unul singur (latura comună este eliminată).</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Oricare</translation>
    </message>
    <message>
        <source>Select anything (S) — tries Polygon → Polyline → Point</source>
        <translation>Selectare orice (S) — încearcă Poligon → Polilinie → Punct</translation>
    </message>
    <message>
        <source>Select points only</source>
        <translation>Selectare doar puncte</translation>
    </message>
    <message>
        <source>Select polylines only</source>
        <translation>Selectare doar polilinii</translation>
    </message>
    <message>
        <source>Select polygons only</source>
        <translation>Selectare doar poligoane</translation>
    </message>
    <message>
        <source>Plane</source>
        <translation>Plan</translation>
    </message>
    <message>
        <source>Plane snap (1) — X/Y from cursor, Z from the plane through the first 3 drawn points</source>
        <translation>Aliniere la plan (1) — X/Y de la cursor, Z din planul prin primele 3 puncte desenate</translation>
    </message>
    <message>
        <source>2D</source>
        <translation>2D</translation>
    </message>
    <message>
        <source>3D</source>
        <translation>3D</translation>
    </message>
    <message>
        <source>las</source>
        <translation>las</translation>
    </message>
    <message>
        <source>Snap to las (5) — las cloud points only</source>
        <translation>Aliniere la las (5) — doar punctele norului las</translation>
    </message>
    <message>
        <source>V+L</source>
        <translation>V+L</translation>
    </message>
    <message>
        <source>Snap to Vertex then Line (4) — overlay vertices + line segments</source>
        <translation>Aliniere la vârf, apoi la linie (4) — vârfurile și segmentele desenate</translation>
    </message>
    <message>
        <source>Terrain</source>
        <translation>Teren</translation>
    </message>
    <message>
        <source>Snap to Terrain (T) — fitted-plane fallback; LAS wins when both are active</source>
        <translation>Aliniere la teren (T) — plan ajustat ca rezervă; LAS are prioritate când ambele sunt active</translation>
    </message>
    <message>
        <source>Snap to Orthophoto (0) — flat plane of a loaded orthophoto, within its extent; lowest priority</source>
        <translation>Aliniere la ortofotoplan (0) — planul unui ortofotoplan încărcat, în limitele lui; cea mai mică prioritate</translation>
    </message>
    <message>
        <source>Perpendicular</source>
        <translation>Perpendicular</translation>
    </message>
    <message>
        <source>Perp</source>
        <translation>Perp</translation>
    </message>
    <message>
        <source>Perpendicular snap — shows and snaps to a construction line perpendicular to the last drawn segment</source>
        <translation>Aliniere perpendiculară — afișează o linie ajutătoare perpendiculară pe ultimul segment desenat și se aliniază la ea</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Arm the Profile tool — two clicks define a band; every point inside the band is recoloured red.</source>
        <translation>Activează instrumentul Profil — două clicuri definesc o bandă; fiecare punct din bandă este colorat în roșu.</translation>
    </message>
    <message>
        <source>Draw Fence (clip volume): three clicks define a flat oriented rectangle; the box height scales with the footprint.</source>
        <translation>Desenare gard (volum de decupare): trei clicuri definesc un dreptunghi orientat; înălțimea cutiei crește odată cu baza.</translation>
    </message>
    <message>
        <source>Adjust Sides</source>
        <translation>Ajustare laturi</translation>
    </message>
    <message>
        <source>Adjust Sides: while armed, drag a fence&apos;s corner handles — up/down changes the top/bottom height, left/right resizes the footprint.</source>
        <translation>Ajustare laturi: cât timp este activ, trageți de colțurile unui gard — sus/jos schimbă înălțimea de sus/jos, stânga/dreapta redimensionează baza.</translation>
    </message>
    <message>
        <source>Rotate Fence</source>
        <translation>Rotire gard</translation>
    </message>
    <message>
        <source>Rotate Fence: while armed, left-drag to rotate the selected fence about the vertical axis through its centre.</source>
        <translation>Rotire gard: cât timp este activ, trageți cu butonul stâng pentru a roti gardul selectat în jurul axei verticale prin centrul lui.</translation>
    </message>
    <message>
        <source>Drawing</source>
        <translation>Desenare</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Selectare</translation>
    </message>
    <message>
        <source>Fences</source>
        <translation>Garduri</translation>
    </message>
    <message>
        <source>Pan — arrow keys move the camera (Left/Right strafe, Up/Down forward/back)</source>
        <translation>Deplasare — săgețile mută camera (Stânga/Dreapta lateral, Sus/Jos înainte/înapoi)</translation>
    </message>
    <message>
        <source>Steer — Left/Right arrows turn the camera around the focal point; Up/Down still drive forward/back</source>
        <translation>Direcție — săgețile Stânga/Dreapta rotesc camera în jurul punctului focal; Sus/Jos o deplasează în continuare înainte/înapoi</translation>
    </message>
    <message>
        <source>Side view (look along X axis) — camera reposition only</source>
        <translation>Vedere laterală (de-a lungul axei X) — doar repoziționează camera</translation>
    </message>
    <message>
        <source>Front view (look along Y axis) — camera reposition only</source>
        <translation>Vedere din față (de-a lungul axei Y) — doar repoziționează camera</translation>
    </message>
    <message>
        <source>Top-down view (look along Z axis) — camera reposition only</source>
        <translation>Vedere de sus (de-a lungul axei Z) — doar repoziționează camera</translation>
    </message>
    <message>
        <source>Perspective projection (3D)</source>
        <translation>Proiecție în perspectivă (3D)</translation>
    </message>
    <message>
        <source>Orthographic projection (2D) — also snaps the camera to top-down view</source>
        <translation>Proiecție ortografică (2D) — aduce și camera în vedere de sus</translation>
    </message>
    <message>
        <source>Navigation</source>
        <translation>Navigare</translation>
    </message>
    <message>
        <source>Rendering</source>
        <translation>Randare</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Actualizare</translation>
    </message>
    <message>
        <source>Off (Mono)</source>
        <translation>Oprit (mono)</translation>
    </message>
    <message>
        <source>Anaglyph (Red/Cyan)</source>
        <translation>Anaglif (roșu/cyan)</translation>
    </message>
    <message>
        <source>Red-Blue</source>
        <translation>Roșu-albastru</translation>
    </message>
    <message>
        <source>Interlaced</source>
        <translation>Întrețesut</translation>
    </message>
    <message>
        <source>Checkerboard</source>
        <translation>Tablă de șah</translation>
    </message>
    <message>
        <source>Side-by-Side</source>
        <translation>Alăturat</translation>
    </message>
    <message>
        <source>QuadBuffer</source>
        <translation>QuadBuffer</translation>
    </message>
    <message>
        <source>Active Polarization</source>
        <translation>Polarizare activă</translation>
    </message>
    <message>
        <source>Stereo rendering mode</source>
        <translation>Modul de randare stereo</translation>
    </message>
    <message>
        <source>Update available</source>
        <translation>Actualizare disponibilă</translation>
    </message>
    <message>
        <source>A newer version of Korvane is available — click for details</source>
        <translation>O versiune mai nouă de Korvane este disponibilă — clic pentru detalii</translation>
    </message>
    <message>
        <source>Go To</source>
        <translation>Salt la coordonate</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>Z:</source>
        <translation>Z:</translation>
    </message>
    <message>
        <source>Go To: enter numeric X, Y and Z values.</source>
        <translation>Salt la: introduceți valori numerice pentru X, Y și Z.</translation>
    </message>
    <message>
        <source>The project could not be saved to %1: %2. The changes are kept and saved again with the next change.</source>
        <translation>Proiectul nu a putut fi salvat în %1: %2. Modificările sunt păstrate și salvate din nou la următoarea modificare.</translation>
    </message>
    <message>
        <source>Save failed</source>
        <translation>Salvare eșuată</translation>
    </message>
    <message>
        <source>The project could not be saved to %1:
%2

Close anyway? Changes since the last successful save will be lost.</source>
        <translation>Proiectul nu a putut fi salvat în %1:
%2

Închideți oricum? Modificările de după ultima salvare reușită se vor pierde.</translation>
    </message>
    <message>
        <source>Korvane closed unexpectedly</source>
        <translation>Korvane s-a închis neașteptat</translation>
    </message>
    <message>
        <source>Korvane closed unexpectedly last time. Would you like to report the issue? The log of that session can be included.</source>
        <translation>Korvane s-a închis neașteptat data trecută. Doriți să raportați problema? Jurnalul acelei sesiuni poate fi inclus.</translation>
    </message>
    <message>
        <source>Report…</source>
        <translation>Raportare…</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>Nu acum</translation>
    </message>
    <message>
        <source>Splat Budget</source>
        <translation>Buget splat</translation>
    </message>
    <message>
        <source>Maximum number of splats drawn per splat cloud, in millions.
Larger scenes keep their most visible splats. Lower it if the view is slow.</source>
        <translation>Numărul maxim de splaturi desenate pentru fiecare nor de splaturi, în milioane.
Scenele mai mari își păstrează splaturile cele mai vizibile. Micșorați-l dacă vizualizarea este lentă.</translation>
    </message>
    <message>
        <source>Korvane Projects (*.KVP *.kvp);;All Files (*.*)</source>
        <translation>Proiecte Korvane (*.KVP *.kvp);;Toate fișierele (*.*)</translation>
    </message>
    <message>
        <source>No project is open.</source>
        <translation>Niciun proiect nu este deschis.</translation>
    </message>
    <message>
        <source>Open Project</source>
        <translation>Deschidere proiect</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Eroare</translation>
    </message>
    <message>
        <source>Project file not found:
%1</source>
        <translation>Fișierul proiectului nu a fost găsit:
%1</translation>
    </message>
    <message>
        <source>Point Cloud &amp; CAD Files (*.las *.laz *.pcd *.ply *.splat *.spz *.sog *.gltf *.glb *.txt *.csv *.dwg *.dxf *.shp *.e57 *.tif *.tiff);;All Files (*.*)</source>
        <translation>Nori de puncte &amp; fișiere CAD (*.las *.laz *.pcd *.ply *.splat *.spz *.sog *.gltf *.glb *.txt *.csv *.dwg *.dxf *.shp *.e57 *.tif *.tiff);;Toate fișierele (*.*)</translation>
    </message>
    <message>
        <source>Add Files to Project</source>
        <translation>Adăugare fișiere în proiect</translation>
    </message>
    <message>
        <source>Open a project before recording a session</source>
        <translation>Deschideți un proiect înainte de a înregistra o sesiune</translation>
    </message>
    <message>
        <source>Record Session</source>
        <translation>Înregistrare sesiune</translation>
    </message>
    <message>
        <source>Recording started — %1</source>
        <translation>Înregistrarea a pornit — %1</translation>
    </message>
    <message>
        <source>Recording stopped — %1</source>
        <translation>Înregistrarea s-a oprit — %1</translation>
    </message>
    <message>
        <source>Cancel Recording</source>
        <translation>Anulare înregistrare</translation>
    </message>
    <message>
        <source>Cancel recording and delete the bundle directory?</source>
        <translation>Anulați înregistrarea și ștergeți dosarul pachetului?</translation>
    </message>
    <message>
        <source>Recording cancelled</source>
        <translation>Înregistrare anulată</translation>
    </message>
    <message>
        <source>Drawing tool disarmed: it cannot be reproduced during playback. Arm it again after recording starts.</source>
        <translation>Instrumentul de desenare a fost dezarmat: nu poate fi reprodus la redare. Armați-l din nou după ce pornește înregistrarea.</translation>
    </message>
    <message>
        <source>Place the endpoint on existing geometry.</source>
        <translation>Plasați capătul pe o geometrie existentă.</translation>
    </message>
    <message>
        <source>Could not start the MCP server — the loopback interface appears to be unavailable.</source>
        <translation>Serverul MCP nu a putut porni — interfața loopback pare să nu fie disponibilă.</translation>
    </message>
    <message>
        <source>Status: listening on 127.0.0.1:%1</source>
        <translation>Stare: ascultă pe 127.0.0.1:%1</translation>
    </message>
    <message>
        <source>Connection URL copied: %1</source>
        <translation>URL de conectare copiat: %1</translation>
    </message>
    <message>
        <source>Log &amp;Out (%1)</source>
        <translation>Deco&amp;nectare (%1)</translation>
    </message>
    <message>
        <source>Polygon from Polylines</source>
        <translation>Poligon din polilinii</translation>
    </message>
    <message>
        <source>Auto-complete Polygon</source>
        <translation>Completare automată poligon</translation>
    </message>
    <message>
        <source>Cut Polygon</source>
        <translation>Tăiere poligon</translation>
    </message>
    <message>
        <source>Explode</source>
        <translation>Descompunere</translation>
    </message>
    <message>
        <source>Join</source>
        <translation>Unire</translation>
    </message>
    <message>
        <source>Show Coords</source>
        <translation>Afișare coordonate</translation>
    </message>
    <message>
        <source>Edit Attributes</source>
        <translation>Editare atribute</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiere</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>Scalare</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Rotire</translation>
    </message>
    <message>
        <source>Project to Terrain</source>
        <translation>Proiectare pe teren</translation>
    </message>
    <message>
        <source>Set each vertex&apos;s height from the point cloud above or below it. The surface follows the active classification filter.</source>
        <translation>Stabilește înălțimea fiecărui vârf din norul de puncte de deasupra sau de dedesubt. Suprafața urmează filtrul de clasificare activ.</translation>
    </message>
    <message>
        <source>No visible point cloud to project onto.</source>
        <translation>Niciun nor de puncte vizibil pe care să se proiecteze.</translation>
    </message>
    <message>
        <source>Change Layer</source>
        <translation>Schimbare strat</translation>
    </message>
    <message>
        <source>%1 Key not allocated to a layer</source>
        <translation>Tasta %1 nu este alocată unui strat</translation>
    </message>
    <message>
        <source>%1: layer &apos;%2&apos; cannot be used with the active tool</source>
        <translation>%1: stratul &apos;%2&apos; nu poate fi folosit cu instrumentul activ</translation>
    </message>
    <message>
        <source>Snap in Stereo mode</source>
        <translation>Aliniere în modul stereo</translation>
    </message>
    <message>
        <source>In Stereo mode, snap can only be used with the keys:

    5  -  Snap to LAS  (hold)
    4  -  Snap to Vertex + Line  (press to toggle on/off)
    T  -  Snap to Terrain  (hold)

Hold 5 or T to snap while you move; press 4 once to keep Vertex + Line snapping active, press it again to turn it off.</source>
        <translation>În modul stereo, alinierea se folosește doar cu tastele:

    5  -  Aliniere la LAS  (ținută apăsată)
    4  -  Aliniere la vârf + linie  (apăsați pentru pornit/oprit)
    T  -  Aliniere la teren  (ținută apăsată)

Țineți apăsat 5 sau T pentru a alinia în timp ce mișcați; apăsați 4 o dată pentru a păstra alinierea la vârf + linie, apăsați din nou pentru a o opri.</translation>
    </message>
    <message>
        <source>Unsaved drawn features: %1</source>
        <translation>Obiecte desenate nesalvate: %1</translation>
    </message>
    <message>
        <source>Unsaved: %1</source>
        <translation>Nesalvate: %1</translation>
    </message>
    <message>
        <source>Drawing on layer %1 — %2: the layer chosen before takes no features of this kind.</source>
        <translation>Se desenează pe stratul %1 — %2: stratul ales înainte nu primește entități de acest fel.</translation>
    </message>
</context>
<context>
    <name>korvane::McpActionTargetAdapter</name>
    <message>
        <source>No viewport.</source>
        <translation>Nu există zonă de vizualizare.</translation>
    </message>
    <message>
        <source>No visible clouds to frame; pass fitBox.</source>
        <translation>Niciun nor vizibil de încadrat; transmiteți fitBox.</translation>
    </message>
    <message>
        <source>Camera set.</source>
        <translation>Camera a fost setată.</translation>
    </message>
    <message>
        <source>The project has no point-cloud files.</source>
        <translation>Proiectul nu are fișiere nor de puncte.</translation>
    </message>
    <message>
        <source>Colour mode set on %1 point-cloud file(s).</source>
        <translation>Modul de culoare a fost setat pe %1 fișiere nor de puncte.</translation>
    </message>
    <message>
        <source>No control panel.</source>
        <translation>Nu există panou de control.</translation>
    </message>
    <message>
        <source>Eye-Dome-Lighting is unavailable on this machine until Korvane is restarted.</source>
        <translation>Eye-Dome-Lighting nu este disponibil pe acest calculator până la repornirea Korvane.</translation>
    </message>
    <message>
        <source>Eye-Dome-Lighting updated.</source>
        <translation>Eye-Dome-Lighting a fost actualizat.</translation>
    </message>
    <message>
        <source>Could not encode the capture as PNG.</source>
        <translation>Captura nu a putut fi codificată ca PNG.</translation>
    </message>
    <message>
        <source>Captured %1x%2 (captureId %3).</source>
        <translation>Capturat %1x%2 (captureId %3).</translation>
    </message>
    <message>
        <source>Unknown or evicted captureId %1 (the last %2 captures are kept).</source>
        <translation>captureId %1 necunoscut sau eliminat (se păstrează ultimele %2 capturi).</translation>
    </message>
    <message>
        <source>%1 of %2 pixels hit geometry.</source>
        <translation>%1 din %2 pixeli ating geometria.</translation>
    </message>
    <message>
        <source>The %1 was drawn, but no saved record of it was found in the current GDB or shapefile.</source>
        <translation>Obiectul %1 a fost desenat, dar nicio înregistrare salvată a lui nu a fost găsită în GDB-ul sau shapefile-ul curent.</translation>
    </message>
    <message>
        <source>No project is open.</source>
        <translation>Niciun proiect nu este deschis.</translation>
    </message>
    <message>
        <source>Can&apos;t create the polygon — it needs at least 3 points with different coordinates.</source>
        <translation>Poligonul nu poate fi creat — are nevoie de cel puțin 3 puncte cu coordonate diferite.</translation>
    </message>
    <message>
        <source>Can&apos;t create the polyline — it needs at least 2 points with different coordinates.</source>
        <translation>Polilinia nu poate fi creată — are nevoie de cel puțin 2 puncte cu coordonate diferite.</translation>
    </message>
    <message>
        <source>Unknown shape kind &apos;%1&apos;</source>
        <translation>Tip de formă necunoscut „%1”</translation>
    </message>
    <message>
        <source>The user is drawing a shape right now; try again after it is finished or cancelled.</source>
        <translation>Utilizatorul desenează chiar acum o formă; încercați din nou după ce este terminată sau anulată.</translation>
    </message>
    <message>
        <source>Auto-complete found no existing polygon to close the shape against (the points must start and end inside the same polygon); nothing was created.</source>
        <translation>Completarea automată nu a găsit niciun poligon existent față de care să închidă forma (punctele trebuie să înceapă și să se termine în același poligon); nu s-a creat nimic.</translation>
    </message>
    <message>
        <source>The points give a degenerate %1 (coincident or collinear points, or zero size); nothing was created.</source>
        <translation>Punctele dau un %1 degenerat (puncte suprapuse sau coliniare, ori dimensiune zero); nu s-a creat nimic.</translation>
    </message>
    <message>
        <source>no such geometry file</source>
        <translation>nu există acest fișier de geometrie</translation>
    </message>
    <message>
        <source>not a shapefile record</source>
        <translation>nu este o înregistrare shapefile</translation>
    </message>
    <message>
        <source>no such record</source>
        <translation>nu există această înregistrare</translation>
    </message>
    <message>
        <source>already deleted</source>
        <translation>deja ștearsă</translation>
    </message>
    <message>
        <source>not saved to the shapefile yet</source>
        <translation>nu este încă salvată în shapefile</translation>
    </message>
    <message>
        <source>%1: this window has no edit history.</source>
        <translation>%1: această fereastră nu are istoric de editare.</translation>
    </message>
    <message>
        <source>set_selection: this window has no selection.</source>
        <translation>set_selection: această fereastră nu are selecție.</translation>
    </message>
    <message>
        <source>Nothing was selected: %1 names no loaded record.</source>
        <translation>Nu s-a selectat nimic: %1 nu numește nicio înregistrare încărcată.</translation>
    </message>
    <message>
        <source>Only the first id was applied — selection is single-record.</source>
        <translation>Doar primul id a fost aplicat — selecția cuprinde o singură înregistrare.</translation>
    </message>
    <message>
        <source>Nothing was deleted. Invalid: %1</source>
        <translation>Nu s-a șters nimic. Nevalide: %1</translation>
    </message>
    <message>
        <source>Stopped at %1 after deleting %2 record(s); one undo reverts them.</source>
        <translation>Oprit la %1 după ștergerea a %2 înregistrări; o singură anulare le restabilește.</translation>
    </message>
    <message>
        <source>Nothing was changed: layer code %1 is not in the project&apos;s layers.</source>
        <translation>Nu s-a schimbat nimic: codul de strat %1 nu se află în straturile proiectului.</translation>
    </message>
    <message>
        <source>Nothing was changed. Invalid: %1</source>
        <translation>Nu s-a schimbat nimic. Nevalide: %1</translation>
    </message>
    <message>
        <source>Failed to change layer for %1 after changing %2 record(s).</source>
        <translation>Stratul nu a putut fi schimbat pentru %1 după schimbarea a %2 înregistrări.</translation>
    </message>
</context>
<context>
    <name>korvane::NewProjectDialog</name>
    <message>
        <source>New Project</source>
        <translation>Proiect nou</translation>
    </message>
    <message>
        <source>Enter project name</source>
        <translation>Introduceți numele proiectului</translation>
    </message>
    <message>
        <source>Project name:</source>
        <translation>Nume proiect:</translation>
    </message>
    <message>
        <source>Select parent directory</source>
        <translation>Alegeți folderul părinte</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Răsfoiește...</translation>
    </message>
    <message>
        <source>Parent directory:</source>
        <translation>Folder părinte:</translation>
    </message>
    <message>
        <source>Project folder:</source>
        <translation>Folder proiect:</translation>
    </message>
    <message>
        <source>Layer codes</source>
        <translation>Coduri de straturi</translation>
    </message>
    <message>
        <source>Layer codes file:</source>
        <translation>Fișier coduri straturi:</translation>
    </message>
    <message>
        <source>Select layers CSV file OR fallback on Layers_EN.csv/Layers_RO.csv</source>
        <translation>Alegeți un fișier CSV de straturi SAU folosiți Layers_EN.csv/Layers_RO.csv</translation>
    </message>
    <message>
        <source>Or use a bundled catalog:</source>
        <translation>Sau folosiți un catalog inclus:</translation>
    </message>
    <message>
        <source>Attribute schema</source>
        <translation>Schema atributelor</translation>
    </message>
    <message>
        <source>Import from CSV or SHP file</source>
        <translation>Import din fișier CSV sau SHP</translation>
    </message>
    <message>
        <source>Optional — CSV of attribute names, or SHP to reuse its DBF columns</source>
        <translation>Opțional — CSV cu nume de atribute sau SHP pentru a-i refolosi coloanele DBF</translation>
    </message>
    <message>
        <source>Enter manually (up to 3 attributes, name max %1 chars, value max %2 chars)</source>
        <translation>Introducere manuală (până la 3 atribute, nume de max. %1 caractere, valoare de max. %2 caractere)</translation>
    </message>
    <message>
        <source>Optional</source>
        <translation>Opțional</translation>
    </message>
    <message>
        <source>Name %1:</source>
        <translation>Nume %1:</translation>
    </message>
    <message>
        <source>Select Parent Directory</source>
        <translation>Alegeți folderul părinte</translation>
    </message>
    <message>
        <source>Select Layer Codes CSV</source>
        <translation>Alegeți CSV-ul cu coduri de straturi</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>Fișiere CSV (*.csv);;Toate fișierele (*)</translation>
    </message>
    <message>
        <source>Select Attribute Schema Source (CSV or SHP)</source>
        <translation>Alegeți sursa schemei de atribute (CSV sau SHP)</translation>
    </message>
    <message>
        <source>Attribute sources (*.csv *.shp);;CSV files (*.csv);;Shapefiles (*.shp);;All files (*)</source>
        <translation>Surse de atribute (*.csv *.shp);;Fișiere CSV (*.csv);;Shapefile (*.shp);;Toate fișierele (*)</translation>
    </message>
    <message>
        <source>A project folder named &quot;%1&quot; already exists at this location.</source>
        <translation>Un folder de proiect numit „%1” există deja în acest loc.</translation>
    </message>
    <message>
        <source>No layer codes file selected.</source>
        <translation>Nu a fost ales niciun fișier de coduri de straturi.</translation>
    </message>
    <message>
        <source>File does not exist: %1</source>
        <translation>Fișierul nu există: %1</translation>
    </message>
    <message>
        <source>File has an invalid extension (expected .csv): %1</source>
        <translation>Fișierul are o extensie nevalidă (se aștepta .csv): %1</translation>
    </message>
    <message>
        <source>File has an invalid format: %1</source>
        <translation>Fișierul are un format nevalid: %1</translation>
    </message>
    <message>
        <source>No layer codes file selected, and no bundled catalog is selected.</source>
        <translation>Nu a fost ales niciun fișier de coduri de straturi și niciun catalog inclus.</translation>
    </message>
    <message>
        <source>The bundled catalog could not be found: %1</source>
        <translation>Catalogul inclus nu a fost găsit: %1</translation>
    </message>
    <message>
        <source>The bundled layer catalog could not be loaded: %1</source>
        <translation>Catalogul de straturi inclus nu a putut fi încărcat: %1</translation>
    </message>
    <message>
        <source>File not found: %1</source>
        <translation>Fișierul nu a fost găsit: %1</translation>
    </message>
    <message>
        <source>Shapefile has no user attribute columns. The default schema will be used: %1.</source>
        <translation>Shapefile-ul nu are coloane de atribute ale utilizatorului. Se va folosi schema implicită: %1.</translation>
    </message>
    <message>
        <source>CSV contains no attribute names. The default schema will be used: %1.</source>
        <translation>CSV-ul nu conține nume de atribute. Se va folosi schema implicită: %1.</translation>
    </message>
    <message>
        <source>Duplicate attribute name after normalisation: %1</source>
        <translation>Nume de atribut duplicat după normalizare: %1</translation>
    </message>
    <message>
        <source>Schema attributes (%1):</source>
        <translation>Atributele schemei (%1):</translation>
    </message>
</context>
<context>
    <name>korvane::OctreeConvertCommand</name>
    <message>
        <source>Select LAS File to Convert</source>
        <translation>Selectați fișierul LAS de convertit</translation>
    </message>
    <message>
        <source>LAS Files (*.las);;All Files (*.*)</source>
        <translation>Fișiere LAS (*.las);;Toate fișierele (*.*)</translation>
    </message>
    <message>
        <source>The project&apos;s files are still being converted. Convert to Octree when they are done.</source>
        <translation>Fișierele proiectului sunt încă în conversie. Convertiți în octree după ce s-au terminat.</translation>
    </message>
    <message>
        <source>Conversion cancelled</source>
        <translation>Conversie anulată</translation>
    </message>
    <message>
        <source>Conversion failed: %1</source>
        <translation>Conversie eșuată: %1</translation>
    </message>
    <message>
        <source>Conversion Warning</source>
        <translation>Avertisment conversie</translation>
    </message>
    <message>
        <source>Conversion completed but could not read output metadata:
%1

Error: %2</source>
        <translation>Conversia s-a încheiat, dar metadatele rezultate nu au putut fi citite:
%1

Eroare: %2</translation>
    </message>
    <message>
        <source>Converted: %1 (metadata unreadable)</source>
        <translation>Convertit: %1 (metadate necitibile)</translation>
    </message>
    <message>
        <source>Converted: %1</source>
        <translation>Convertit: %1</translation>
    </message>
    <message>
        <source>Conversion Complete</source>
        <translation>Conversie încheiată</translation>
    </message>
    <message>
        <source>Successfully converted %1 to Potree octree format.

Output: %2
Points: %3
Octree depth: %4</source>
        <translation>%1 a fost convertit cu succes în formatul octree Potree.

Rezultat: %2
Puncte: %3
Adâncime octree: %4</translation>
    </message>
    <message>
        <source>Converting does not show the cloud. Add it to the project to view it.</source>
        <translation>Conversia nu afișează norul. Adăugați-l în proiect pentru a-l vedea.</translation>
    </message>
    <message>
        <source>Converting does not show the cloud. To view it, create or open a project and use &quot;Add Files...&quot; in the Project panel.</source>
        <translation>Conversia nu afișează norul. Pentru a-l vedea, creați sau deschideți un proiect și folosiți &quot;Adăugare fișiere...&quot; în panoul Proiect.</translation>
    </message>
    <message>
        <source>Add to Project</source>
        <translation>Adăugare în proiect</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Închidere</translation>
    </message>
</context>
<context>
    <name>korvane::OctreeConverter</name>
    <message>
        <source>Measuring bounds</source>
        <translation>Se măsoară limitele</translation>
    </message>
    <message>
        <source>Counting points</source>
        <translation>Se numără punctele</translation>
    </message>
    <message>
        <source>Creating chunks</source>
        <translation>Se creează blocurile</translation>
    </message>
    <message>
        <source>Indexing (chunk %1 of %2)</source>
        <translation>Indexare (blocul %1 din %2)</translation>
    </message>
    <message>
        <source>%1: %2 of %3 points</source>
        <translation>%1: %2 din %3 puncte</translation>
    </message>
</context>
<context>
    <name>korvane::OnlineServices</name>
    <message>
        <source>Signed out</source>
        <translation>Deconectat</translation>
    </message>
    <message>
        <source>Your account was signed in on another device, so this device was signed out.

Sign in again to continue here.</source>
        <translation>Contul dumneavoastră a fost conectat pe alt dispozitiv, așa că acest dispozitiv a fost deconectat.

Conectați-vă din nou pentru a continua aici.</translation>
    </message>
    <message>
        <source>Account deleted</source>
        <translation>Cont șters</translation>
    </message>
    <message>
        <source>Your account was deleted. Its data on the server was erased or made anonymous, and the app&apos;s sign-in, logs and crash files on this computer were removed.</source>
        <translation>Contul dumneavoastră a fost șters. Datele sale de pe server au fost șterse sau anonimizate, iar conectarea aplicației, jurnalele și fișierele de eroare de pe acest calculator au fost eliminate.</translation>
    </message>
    <message>
        <source>An admin account cannot be deleted here. Another admin must change its role first.</source>
        <translation>Un cont de administrator nu poate fi șters de aici. Un alt administrator trebuie mai întâi să-i schimbe rolul.</translation>
    </message>
    <message>
        <source>Rate Korvane and tell us how it is working for you.</source>
        <translation>Evaluați Korvane și spuneți-ne cum funcționează pentru dumneavoastră.</translation>
    </message>
    <message>
        <source>Sign in to send feedback.</source>
        <translation>Conectați-vă pentru a trimite o părere.</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Căutare actualizări</translation>
    </message>
    <message>
        <source>Could not check for updates: the update service could not be reached. Try again later.</source>
        <translation>Nu s-au putut căuta actualizări: serviciul de actualizare nu a putut fi contactat. Încercați din nou mai târziu.</translation>
    </message>
    <message>
        <source>You are up to date.</source>
        <translation>Aveți cea mai nouă versiune.</translation>
    </message>
    <message>
        <source>Update Available</source>
        <translation>Actualizare disponibilă</translation>
    </message>
    <message>
        <source>No download URL was provided by the server.</source>
        <translation>Serverul nu a furnizat nicio adresă de descărcare.</translation>
    </message>
    <message>
        <source>This update can&apos;t be checked automatically. It will open in your browser; run the installer from there.</source>
        <translation>Această actualizare nu poate fi verificată automat. Se va deschide în browser; rulați programul de instalare de acolo.</translation>
    </message>
    <message>
        <source>Downloading the update...</source>
        <translation>Se descarcă actualizarea...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anulare</translation>
    </message>
    <message>
        <source>The download failed: %1</source>
        <translation>Descărcarea a eșuat: %1</translation>
    </message>
    <message>
        <source>The installer was downloaded but could not be launched: %1</source>
        <translation>Programul de instalare a fost descărcat, dar nu a putut fi pornit: %1</translation>
    </message>
    <message>
        <source>Enjoying Korvane? We would like to hear how it is going.</source>
        <translation>Vă place Korvane? Ne-ar plăcea să aflăm cum merge.</translation>
    </message>
    <message>
        <source>Give feedback</source>
        <translation>Trimiteți o părere</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Închidere</translation>
    </message>
</context>
<context>
    <name>korvane::OrthoEntries</name>
    <message>
        <source>Orthophoto Load Error</source>
        <translation>Eroare la încărcarea ortofotografiei</translation>
    </message>
    <message>
        <source>Failed to read orthophoto placement:
%1

%2</source>
        <translation>Poziționarea ortofotografiei nu a putut fi citită:
%1

%2</translation>
    </message>
    <message>
        <source>Orthophoto Preview Error</source>
        <translation>Eroare la previzualizarea ortofotografiei</translation>
    </message>
    <message>
        <source>Failed to build orthophoto preview:
%1

%2</source>
        <translation>Previzualizarea ortofotografiei nu a putut fi construită:
%1

%2</translation>
    </message>
    <message>
        <source>Could not read the cached orthophoto preview for %1</source>
        <translation>Previzualizarea din cache a ortofotografiei %1 nu a putut fi citită</translation>
    </message>
    <message>
        <source>The cached orthophoto preview for %1 is corrupt or incomplete</source>
        <translation>Previzualizarea din cache a ortofotografiei %1 este deteriorată sau incompletă</translation>
    </message>
    <message>
        <source>Adjust Z: the selected point cloud is no longer loaded.</source>
        <translation>Ajustare Z: norul de puncte selectat nu mai este încărcat.</translation>
    </message>
    <message>
        <source>pixels x %1–%2, y %3–%4</source>
        <translation>pixelii x %1–%2, y %3–%4</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>și încă %1</translation>
    </message>
    <message>
        <source>%1 cannot be shown: it is stored in strips, and Korvane shows only orthophotos stored in tiles.

Re-save it tiled, for example with GDAL:
gdal_translate -co TILED=YES &quot;%1&quot; &quot;%2&quot;
then add %2 to the project.</source>
        <translation>%1 nu poate fi afișat: este stocat în benzi, iar Korvane afișează doar ortofotografii stocate în dale.

Salvați-l din nou în dale, de exemplu cu GDAL:
gdal_translate -co TILED=YES &quot;%1&quot; &quot;%2&quot;
apoi adăugați %2 în proiect.</translation>
    </message>
    <message>
        <source>Orthophoto Damaged</source>
        <translation>Ortofotografie deteriorată</translation>
    </message>
    <message>
        <source>%1 is damaged: %2 of its %3 tiles cannot be read. The unreadable area (%4) is left empty; the rest of the orthophoto is shown.

Copy or export the orthophoto again from its source to fill the gap.</source>
        <translation>%1 este deteriorat: %2 din cele %3 dale ale sale nu pot fi citite. Zona care nu poate fi citită (%4) rămâne goală; restul ortofotografiei este afișat.

Copiați sau exportați din nou ortofotografia de la sursă pentru a completa golul.</translation>
    </message>
</context>
<context>
    <name>korvane::PlaySessionsPanel</name>
    <message>
        <source>Project folder: %1</source>
        <translation>Folderul proiectului: %1</translation>
    </message>
    <message>
        <source>Delete Session</source>
        <translation>Ștergere sesiune</translation>
    </message>
    <message>
        <source>Delete the session &quot;%1&quot;?</source>
        <translation>Ștergeți sesiunea „%1”?</translation>
    </message>
    <message>
        <source>The session folder and everything in it will be permanently removed. This cannot be undone.</source>
        <translation>Folderul sesiunii și tot conținutul lui vor fi șterse definitiv. Operația nu poate fi anulată.</translation>
    </message>
    <message>
        <source>Could not fully delete the session folder. Some files may remain in: %1</source>
        <translation>Folderul sesiunii nu a putut fi șters complet. Unele fișiere pot rămâne în: %1</translation>
    </message>
    <message>
        <source>No session selected.</source>
        <translation>Nicio sesiune selectată.</translation>
    </message>
    <message>
        <source>Session folder no longer exists: %1</source>
        <translation>Folderul sesiunii nu mai există: %1</translation>
    </message>
    <message>
        <source>Not a session folder: %1</source>
        <translation>Nu este un folder de sesiune: %1</translation>
    </message>
    <message>
        <source>Refusing to delete a folder outside the current project: %1</source>
        <translation>Nu se șterge un folder din afara proiectului curent: %1</translation>
    </message>
    <message>
        <source>Not a valid session bundle: %1</source>
        <translation>Nu este o sesiune înregistrată validă: %1</translation>
    </message>
    <message>
        <source>Play Sessions</source>
        <translation>Redare sesiuni</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Redare</translation>
    </message>
    <message>
        <source>Play in loop</source>
        <translation>Redare în buclă</translation>
    </message>
    <message>
        <source>Restart the session from the beginning each time it reaches the end.</source>
        <translation>Reia sesiunea de la început de fiecare dată când ajunge la sfârșit.</translation>
    </message>
    <message>
        <source>Delete the selected session permanently</source>
        <translation>Șterge definitiv sesiunea selectată</translation>
    </message>
    <message>
        <source>Delete the selected session</source>
        <translation>Șterge sesiunea selectată</translation>
    </message>
    <message>
        <source>No recorded sessions found in this project.</source>
        <translation>Nu există sesiuni înregistrate în acest proiect.</translation>
    </message>
</context>
<context>
    <name>korvane::PointCloudGLWidget</name>
    <message>
        <source>AI work in progress, please wait...</source>
        <translation>Asistentul AI lucrează, vă rugăm așteptați...</translation>
    </message>
    <message>
        <source>The 3D view needs OpenGL 3.3 (core profile), but the graphics driver offers OpenGL %1.%2 (%3) on &quot;%4&quot;; nothing will be drawn.</source>
        <translation>Vederea 3D are nevoie de OpenGL 3.3 (profil core), dar driverul grafic oferă OpenGL %1.%2 (%3) pe „%4”; nu se va desena nimic.</translation>
    </message>
    <message>
        <source>Viewport capture needs mono rendering; stereo is on.</source>
        <translation>Captura vederii necesită randare mono; stereo este activ.</translation>
    </message>
    <message>
        <source>The viewport is not visible (minimised or hidden).</source>
        <translation>Vederea nu este vizibilă (minimizată sau ascunsă).</translation>
    </message>
    <message>
        <source>The viewport did not render a frame within 5 seconds.</source>
        <translation>Vederea nu a randat niciun cadru în 5 secunde.</translation>
    </message>
</context>
<context>
    <name>korvane::ProjectCommands</name>
    <message>
        <source>Save Project</source>
        <translation>Salvare proiect</translation>
    </message>
    <message numerus="yes">
        <source>Saving %n drawn record(s) into the project…</source>
        <translation>
            <numerusform>Se salvează %n înregistrare desenată în proiect…</numerusform>
            <numerusform>Se salvează %n înregistrări desenate în proiect…</numerusform>
            <numerusform>Se salvează %n de înregistrări desenate în proiect…</numerusform>
        </translation>
    </message>
    <message>
        <source>Saving the project file…</source>
        <translation>Se salvează fișierul proiectului…</translation>
    </message>
    <message>
        <source>The project is still being saved into &quot;%1&quot;. Try again once that save has finished.</source>
        <translation>Proiectul încă se salvează în „%1”. Încercați din nou după ce salvarea s-a încheiat.</translation>
    </message>
    <message>
        <source>no thread could be started for the save</source>
        <translation>nu s-a putut porni un fir de execuție pentru salvare</translation>
    </message>
    <message>
        <source>Project changed on disk</source>
        <translation>Proiect modificat pe disc</translation>
    </message>
    <message>
        <source>Half-written records removed</source>
        <translation>Înregistrări scrise pe jumătate eliminate</translation>
    </message>
    <message>
        <source>Unsaved Changes</source>
        <translation>Modificări nesalvate</translation>
    </message>
    <message>
        <source>Project &quot;%1&quot; has unsaved changes.

Do you want to save before closing?</source>
        <translation>Proiectul „%1” are modificări nesalvate.

Doriți să salvați înainte de închidere?</translation>
    </message>
    <message>
        <source>Recreated missing slots</source>
        <translation>Sloturi lipsă recreate</translation>
    </message>
    <message>
        <source>The following bundle slot files were missing on disk and have been recreated empty:

%1</source>
        <translation>Următoarele fișiere-slot ale pachetului lipseau de pe disc și au fost recreate goale:

%1</translation>
    </message>
    <message>
        <source>Save failed</source>
        <translation>Salvare eșuată</translation>
    </message>
    <message>
        <source>&quot;%1&quot; of the current shapefile set is missing, so the project could not be saved. Restore the file, or make another target current and try again.</source>
        <translation>„%1” din setul curent de shapefile lipsește, așa că proiectul nu a putut fi salvat. Restaurați fișierul sau faceți curentă altă țintă și încercați din nou.</translation>
    </message>
    <message>
        <source>The project&apos;s current external shapefile entry could not be found. Switch the current sink back to the project bundle (right-click → Make it Current on the project-geometry row) and try again.</source>
        <translation>Intrarea shapefile externă curentă a proiectului nu a fost găsită. Readuceți destinația curentă la pachetul proiectului (clic dreapta → Fă-l curent pe rândul geometriei proiectului) și încercați din nou.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; has an unsupported geometry type and cannot receive the project&apos;s drawn geometry. Switch the current sink back to the project bundle.</source>
        <translation>„%1” are un tip de geometrie neacceptat și nu poate primi geometria desenată a proiectului. Readuceți destinația curentă la pachetul proiectului.</translation>
    </message>
    <message>
        <source>The edited attribute values could not be written into &quot;%1&quot;: %2. They are kept and written by the next save; the project file was not updated.</source>
        <translation>Valorile de atribute editate nu au putut fi scrise în „%1”: %2. Sunt păstrate și vor fi scrise la următoarea salvare; fișierul proiectului nu a fost actualizat.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Eroare</translation>
    </message>
    <message>
        <source>Failed to save project.</source>
        <translation>Proiectul nu a putut fi salvat.</translation>
    </message>
    <message>
        <source>Failed to create project.</source>
        <translation>Proiectul nu a putut fi creat.</translation>
    </message>
    <message>
        <source>Failed to open project:
%1</source>
        <translation>Proiectul nu a putut fi deschis:
%1</translation>
    </message>
    <message>
        <source>Recreated missing geometry</source>
        <translation>Geometrie lipsă recreată</translation>
    </message>
    <message>
        <source>The following geometry slot file(s) were missing from the project folder and have been recreated empty. Any previously-saved drawings of those types are no longer available:

%1</source>
        <translation>Următoarele fișiere-slot de geometrie lipseau din folderul proiectului și au fost recreate goale. Desenele salvate anterior de aceste tipuri nu mai sunt disponibile:

%1</translation>
    </message>
    <message>
        <source>File Not Found</source>
        <translation>Fișier negăsit</translation>
    </message>
    <message>
        <source>The file could not be found on disk:
%1</source>
        <translation>Fișierul nu a fost găsit pe disc:
%1</translation>
    </message>
    <message>
        <source>A save that was interrupted earlier (the program was stopped while it wrote) had left records half written. They were removed, so that every shape keeps its own attributes:

%1

Draw them again if you still need them.</source>
        <translation>O salvare întreruptă anterior (programul a fost oprit în timp ce scria) lăsase înregistrări scrise pe jumătate. Au fost eliminate, pentru ca fiecare formă să își păstreze propriile atribute:

%1

Desenați-le din nou dacă mai aveți nevoie de ele.</translation>
    </message>
    <message>
        <source>%1

The file is shown as it is. Drawn features cannot be saved into it until its .shp, .shx and .dbf hold the same records again.</source>
        <translation>%1

Fișierul este afișat așa cum este. Obiectele desenate nu pot fi salvate în el până când fișierele .shp, .shx și .dbf nu conțin din nou aceleași înregistrări.</translation>
    </message>
    <message>
        <source>Interrupted save not repaired</source>
        <translation>Salvarea întreruptă nu a fost reparată</translation>
    </message>
    <message>
        <source>%1 of the %2 drawn features were written into the project&apos;s shapefiles; the other %3 could not be: %4</source>
        <translation>%1 din cele %2 obiecte desenate au fost scrise în fișierele shape ale proiectului; celelalte %3 nu au putut fi scrise: %4</translation>
    </message>
    <message>
        <source>The drawn features could not be written into the project&apos;s shapefiles: %1</source>
        <translation>Obiectele desenate nu au putut fi scrise în fișierele shape ale proiectului: %1</translation>
    </message>
    <message>
        <source>They are kept as unsaved features (the title shows &quot;*&quot;), and the project file was not updated.</source>
        <translation>Sunt păstrate ca obiecte nesalvate (titlul arată „*”), iar fișierul proiectului nu a fost actualizat.</translation>
    </message>
    <message>
        <source>Change the feature whose value does not fit (or widen that column in another program), then choose File → Save Project: the save writes them.</source>
        <translation>Modificați obiectul a cărui valoare nu încape (sau lărgiți acea coloană în alt program), apoi alegeți Fișier → Salvare proiect: salvarea le scrie.</translation>
    </message>
    <message>
        <source>Free space on the disk or make the project folder writable, then choose File → Save Project: the save writes them.</source>
        <translation>Eliberați spațiu pe disc sau permiteți scrierea în dosarul proiectului, apoi alegeți Fișier → Salvare proiect: salvarea le scrie.</translation>
    </message>
    <message>
        <source>Project → Export Shape As... writes them elsewhere meanwhile.</source>
        <translation>Între timp, Proiect → Exportare shapefile ca... le scrie în altă parte.</translation>
    </message>
    <message>
        <source>The drawn features were written into their shapefiles; only the project file could not be saved. Free space on the disk or make the project folder writable, then save again.</source>
        <translation>Obiectele desenate au fost scrise în fișierele lor shape; doar fișierul proiectului nu a putut fi salvat. Eliberați spațiu pe disc sau permiteți scrierea în dosarul proiectului, apoi salvați din nou.</translation>
    </message>
    <message>
        <source>Project not saved</source>
        <translation>Proiectul nu a fost salvat</translation>
    </message>
    <message>
        <source>The project stays open here with its changes unsaved (the title shows &quot;*&quot;). Save again and answer Save to replace the other program&apos;s version with them.</source>
        <translation>Proiectul rămâne deschis aici, cu modificările nesalvate (titlul arată „*”). Salvați din nou și răspundeți Salvare pentru a înlocui cu ele versiunea celuilalt program.</translation>
    </message>
    <message>
        <source>process %1 on %2</source>
        <translation>procesul %1 pe %2</translation>
    </message>
    <message>
        <source>a process that is just starting</source>
        <translation>un proces care tocmai pornește</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is open in another Korvane (%2). Two copies saving one project would damage its shapefiles, so it was not opened here.

Close the project there (File → Close Project), then open it here again. If that Korvane no longer runs (its computer was switched off, for instance), delete &quot;%3&quot; and try again.</source>
        <translation>„%1” este deschis în alt Korvane (%2). Două copii care salvează același proiect i-ar deteriora fișierele shape, așa că nu a fost deschis aici.

Închideți proiectul acolo (Fișier → Închidere proiect), apoi deschideți-l din nou aici. Dacă acel Korvane nu mai rulează (de exemplu, calculatorul lui a fost oprit), ștergeți „%3” și încercați din nou.</translation>
    </message>
    <message>
        <source>Project open elsewhere</source>
        <translation>Proiect deschis în altă parte</translation>
    </message>
    <message>
        <source>%1 % done</source>
        <translation>%1 % gata</translation>
    </message>
    <message>
        <source>%1 % done, %2</source>
        <translation>%1 % gata, %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is being converted to an octree (%2).</source>
        <translation>„%1” se convertește în octree (%2).</translation>
    </message>
    <message numerus="yes">
        <source>%n more file(s) wait to be converted.</source>
        <translation>
            <numerusform>Încă %n fișier așteaptă să fie convertit.</numerusform>
            <numerusform>Încă %n fișiere așteaptă să fie convertite.</numerusform>
            <numerusform>Încă %n de fișiere așteaptă să fie convertite.</numerusform>
        </translation>
    </message>
    <message>
        <source>Exiting stops the conversion; it starts again from the beginning the next time the project is opened.</source>
        <translation>Ieșirea oprește conversia; ea reîncepe de la început data viitoare când se deschide proiectul.</translation>
    </message>
    <message>
        <source>Closing the project stops the conversion; it starts again from the beginning the next time the project is opened.</source>
        <translation>Închiderea proiectului oprește conversia; ea reîncepe de la început data viitoare când se deschide proiectul.</translation>
    </message>
    <message>
        <source>Opening another project stops the conversion; it starts again from the beginning the next time this project is opened.</source>
        <translation>Deschiderea altui proiect oprește conversia; ea reîncepe de la început data viitoare când se deschide acest proiect.</translation>
    </message>
    <message>
        <source>Stop the conversion?</source>
        <translation>Opriți conversia?</translation>
    </message>
    <message>
        <source>Conversion running</source>
        <translation>Conversie în curs</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was changed by another program since this project was opened. Saving now replaces it and drops what the other program added there (such as files it added). Replace it?</source>
        <translation>„%1” a fost modificat de alt program de când a fost deschis acest proiect. Salvarea acum îl înlocuiește și elimină ce a adăugat celălalt program (de exemplu fișierele adăugate). Îl înlocuiți?</translation>
    </message>
    <message>
        <source>Discard leaves the file as the other program saved it and closes the project without the changes made here since it was last saved.</source>
        <translation>Renunțare lasă fișierul așa cum l-a salvat celălalt program și închide proiectul fără modificările făcute aici de la ultima salvare.</translation>
    </message>
</context>
<context>
    <name>korvane::ProjectDocument</name>
    <message>
        <source>Cannot open file: %1
%2</source>
        <translation>Nu se poate deschide fișierul: %1
%2</translation>
    </message>
    <message>
        <source>The project file is damaged: it holds %1 where a project object is expected.</source>
        <translation>Fișierul de proiect este deteriorat: conține %1 în loc de un obiect de proiect.</translation>
    </message>
    <message>
        <source>The project file is damaged: &quot;%1&quot; is %2 (%3), where %4 is expected.</source>
        <translation>Fișierul de proiect este deteriorat: „%1” este %2 (%3), dar se așteaptă %4.</translation>
    </message>
    <message>
        <source>Project layer catalog entry %1: &quot;%2&quot; is %3 (%4), where %5 is expected.</source>
        <translation>Intrarea %1 din catalogul de straturi: „%2” este %3 (%4), dar se așteaptă %5.</translation>
    </message>
    <message>
        <source>Project layer catalog entry %1 is %2, where an object is expected.</source>
        <translation>Intrarea %1 din catalogul de straturi este %2, dar se așteaptă un obiect.</translation>
    </message>
    <message>
        <source>null</source>
        <translation>nul</translation>
    </message>
    <message>
        <source>true or false</source>
        <translation>adevărat sau fals</translation>
    </message>
    <message>
        <source>a number</source>
        <translation>un număr</translation>
    </message>
    <message>
        <source>a text</source>
        <translation>un text</translation>
    </message>
    <message>
        <source>a list</source>
        <translation>o listă</translation>
    </message>
    <message>
        <source>an object</source>
        <translation>un obiect</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>lipsă</translation>
    </message>
    <message>
        <source>a whole number</source>
        <translation>un număr întreg</translation>
    </message>
    <message>
        <source>&apos;%1&apos; was changed by another program, perhaps another copy of Korvane, since this project was opened. It was not overwritten, so nothing the other program added is lost.</source>
        <translation>„%1” a fost modificat de alt program, poate de altă copie Korvane, de când a fost deschis acest proiect. Nu a fost suprascris, deci nu se pierde nimic din ce a adăugat celălalt program.</translation>
    </message>
    <message>
        <source>The shapefile &apos;%1&apos; is incomplete (its .shp, .shx or .dbf is missing). It was left untouched; restore or remove it and try again.</source>
        <translation>Shapefile-ul „%1” este incomplet (lipsește fișierul .shp, .shx sau .dbf). A fost lăsat neatins; restaurați-l sau eliminați-l și încercați din nou.</translation>
    </message>
    <message>
        <source>Cannot create the shapefile &apos;%1&apos;: %2</source>
        <translation>Nu se poate crea shapefile-ul „%1”: %2</translation>
    </message>
    <message>
        <source>The project needs at least one layer.</source>
        <translation>Proiectul are nevoie de cel puțin un strat.</translation>
    </message>
    <message>
        <source>The project name &apos;%1&apos; cannot be used: it must not be empty, &quot;.&quot; or &quot;..&quot;, and must not contain &quot;/&quot; or &quot;\&quot;.</source>
        <translation>Numele de proiect „%1” nu poate fi folosit: nu trebuie să fie gol, „.” sau „..” și nu trebuie să conțină „/” sau „\”.</translation>
    </message>
    <message>
        <source>A project file &apos;%1&apos; already exists.</source>
        <translation>Există deja un fișier de proiect „%1”.</translation>
    </message>
    <message>
        <source>Cannot create the project folder &apos;%1&apos;.</source>
        <translation>Nu se poate crea folderul proiectului „%1”.</translation>
    </message>
    <message>
        <source>This project was created by an older version of Korvane and cannot be opened by this build. The current version stores drawn geometry as three separate shapefiles (one for polylines, one for polygons, one for points), which is incompatible with the previous single-file layout. Please recreate the project.</source>
        <translation>Acest proiect a fost creat de o versiune mai veche a Korvane și nu poate fi deschis de această versiune. Versiunea curentă stochează geometria desenată în trei shapefile-uri separate (unul pentru polilinii, unul pentru poligoane, unul pentru puncte), ceea ce nu este compatibil cu vechiul format într-un singur fișier. Vă rugăm să recreați proiectul.</translation>
    </message>
    <message>
        <source>Unsupported project version: %1. This application supports version %2.</source>
        <translation>Versiune de proiect neacceptată: %1. Această aplicație acceptă versiunea %2.</translation>
    </message>
    <message>
        <source>Project is missing the layer catalog. The file may be corrupt or created by an unsupported version.</source>
        <translation>Proiectului îi lipsește catalogul de straturi. Fișierul poate fi deteriorat sau creat de o versiune neacceptată.</translation>
    </message>
    <message>
        <source>Project is missing the layer catalog (layerCatalog is empty).</source>
        <translation>Proiectului îi lipsește catalogul de straturi (layerCatalog este gol).</translation>
    </message>
    <message>
        <source>Project layer catalog entry %1 has an empty name.</source>
        <translation>Intrarea %1 din catalogul de straturi al proiectului are numele gol.</translation>
    </message>
    <message>
        <source>Project layer catalog entry %1 has an invalid type mask.</source>
        <translation>Intrarea %1 din catalogul de straturi al proiectului are o mască de tip nevalidă.</translation>
    </message>
    <message>
        <source>No project is open.</source>
        <translation>Niciun proiect nu este deschis.</translation>
    </message>
    <message>
        <source>The project file %1 is empty.</source>
        <translation>Fișierul de proiect %1 este gol.</translation>
    </message>
    <message>
        <source>The project file %1 is cut short: it ends at byte %2, in the middle of the project.</source>
        <translation>Fișierul de proiect %1 este trunchiat: se termină la octetul %2, în mijlocul proiectului.</translation>
    </message>
    <message>
        <source>The project file %1 is damaged at byte %2, or it is not a Korvane project file.</source>
        <translation>Fișierul de proiect %1 este deteriorat la octetul %2 sau nu este un fișier de proiect Korvane.</translation>
    </message>
    <message>
        <source>The shapefiles, point clouds and other files in its folder are untouched. Restore the project file from a backup, or create a new project and add those files to it.

Technical details: %1</source>
        <translation>Fișierele shape, norii de puncte și celelalte fișiere din dosarul lui sunt neatinse. Restaurați fișierul de proiect dintr-o copie de rezervă sau creați un proiect nou și adăugați-i acele fișiere.

Detalii tehnice: %1</translation>
    </message>
</context>
<context>
    <name>korvane::ProjectFileCommands</name>
    <message>
        <source>Import Shapefile Set</source>
        <translation>Importare set de shapefile-uri</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is part of a set of three shapefiles: points, polylines and polygons.</source>
        <translation>&quot;%1&quot; face parte dintr-un set de trei shapefile-uri: puncte, polilinii și poligoane.</translation>
    </message>
    <message>
        <source>Import them as one entry that works like the project&apos;s GDB, or add only the files you chose?</source>
        <translation>Le importați ca o singură intrare care funcționează ca GDB-ul proiectului, sau adăugați doar fișierele alese?</translation>
    </message>
    <message>
        <source>Import as a Set</source>
        <translation>Importă ca set</translation>
    </message>
    <message>
        <source>Add Individually</source>
        <translation>Adaugă individual</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anulare</translation>
    </message>
    <message>
        <source>Locate %1</source>
        <translation>Localizați %1</translation>
    </message>
    <message>
        <source>%1 files (*.%2)</source>
        <translation>Fișiere %1 (*.%2)</translation>
    </message>
    <message>
        <source>Locate File</source>
        <translation>Localizare fișier</translation>
    </message>
    <message>
        <source>Other missing files of this project were found in the same folder: %1.</source>
        <translation>Alte fișiere lipsă ale acestui proiect au fost găsite în același dosar: %1.</translation>
    </message>
    <message>
        <source>Use them from %1 too?</source>
        <translation>Le folosiți și pe acestea din %1?</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(niciunul)</translation>
    </message>
    <message>
        <source>Remove File</source>
        <translation>Eliminare fișier</translation>
    </message>
    <message>
        <source>%1 GDB</source>
        <translation>%1 GDB</translation>
    </message>
    <message>
        <source>Cannot remove &quot;%1&quot; — it is the project&apos;s current sink. Make another target current before removing it.</source>
        <translation>„%1” nu poate fi eliminat — este destinația curentă a proiectului. Faceți curentă altă țintă înainte de a-l elimina.</translation>
    </message>
    <message>
        <source>Remove &quot;%1&quot; from the project? Its three files stay on disk.</source>
        <translation>Eliminați „%1” din proiect? Cele trei fișiere ale lui rămân pe disc.</translation>
    </message>
    <message>
        <source>Cannot remove &quot;%1&quot; — it is the project&apos;s current external sink. Switch the current sink back to the project bundle before removing this file.</source>
        <translation>„%1” nu poate fi eliminat — este destinația externă curentă a proiectului. Readuceți destinația curentă la pachetul proiectului înainte de a elimina acest fișier.</translation>
    </message>
    <message>
        <source>Remove &quot;%1&quot; from the project?</source>
        <translation>Eliminați „%1” din proiect?</translation>
    </message>
    <message>
        <source>Cannot bind shapefile</source>
        <translation>Shapefile-ul nu poate fi legat</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be made the current sink — its geometry type isn&apos;t supported. The project sink must be PolyLineZ, PolygonZ, or PointZ.

Detected type code: %2%3</source>
        <translation>„%1” nu poate deveni destinația curentă — tipul lui de geometrie nu este acceptat. Destinația proiectului trebuie să fie PolyLineZ, PolygonZ sau PointZ.

Codul de tip detectat: %2%3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be made the current sink — its DBF is missing the metadata columns Korvane writes per record.

Columns in the file: %2

Columns Korvane expects: %3

Use Project → Export Shape As… to write a Korvane-format shapefile, then bind that one.</source>
        <translation>„%1” nu poate deveni destinația curentă — DBF-ului îi lipsesc coloanele de metadate pe care Korvane le scrie pentru fiecare înregistrare.

Coloanele din fișier: %2

Coloanele așteptate de Korvane: %3

Folosiți Proiect → Export shape ca… pentru a scrie un shapefile în formatul Korvane, apoi legați-l pe acela.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be made the current sink — its three files no longer hold points, polylines and polygons.</source>
        <translation>„%1” nu poate deveni destinația curentă — cele trei fișiere ale lui nu mai conțin puncte, polilinii și poligoane.</translation>
    </message>
    <message>
        <source>Edge Detection is running. Finish or cancel it first.</source>
        <translation>Detectarea marginilor rulează. Încheiați-o sau anulați-o mai întâi.</translation>
    </message>
    <message>
        <source>Rebuild Octree</source>
        <translation>Reconstruire octree</translation>
    </message>
    <message>
        <source>Rebuild the octree of %1?</source>
        <translation>Reconstruiți octree-ul pentru %1?</translation>
    </message>
    <message>
        <source>Use this after the file was changed in another program. Large files can take a while.</source>
        <translation>Folosiți aceasta după ce fișierul a fost modificat în alt program. Fișierele mari pot dura ceva timp.</translation>
    </message>
    <message>
        <source>Failed to load %1</source>
        <translation>%1 nu a putut fi încărcat</translation>
    </message>
    <message>
        <source>(unknown file)</source>
        <translation>(fișier necunoscut)</translation>
    </message>
</context>
<context>
    <name>korvane::ProjectFolderOps</name>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Nu se poate citi %1: %2</translation>
    </message>
    <message>
        <source>Cannot create %1: %2</source>
        <translation>Nu se poate crea %1: %2</translation>
    </message>
    <message>
        <source>Write error in %1: %2</source>
        <translation>Eroare de scriere în %1: %2</translation>
    </message>
    <message>
        <source>Read error in %1: %2</source>
        <translation>Eroare de citire în %1: %2</translation>
    </message>
    <message>
        <source>File not found: %1</source>
        <translation>Fișierul nu a fost găsit: %1</translation>
    </message>
    <message>
        <source>Project folder not found: %1</source>
        <translation>Folderul proiectului nu a fost găsit: %1</translation>
    </message>
    <message>
        <source>No free file name for %1 in %2</source>
        <translation>Niciun nume de fișier liber pentru %1 în %2</translation>
    </message>
    <message>
        <source>Nothing to copy</source>
        <translation>Nimic de copiat</translation>
    </message>
    <message>
        <source>Destination already exists: %1</source>
        <translation>Destinația există deja: %1</translation>
    </message>
    <message>
        <source>Cannot create folder %1</source>
        <translation>Nu se poate crea folderul %1</translation>
    </message>
</context>
<context>
    <name>korvane::ProjectInfoDialog</name>
    <message>
        <source>(unknown)</source>
        <translation>(necunoscut)</translation>
    </message>
    <message>
        <source>Project Info</source>
        <translation>Informații proiect</translation>
    </message>
    <message>
        <source>Project name:</source>
        <translation>Nume proiect:</translation>
    </message>
    <message>
        <source>Project folder:</source>
        <translation>Folder proiect:</translation>
    </message>
    <message>
        <source>Layer codes file:</source>
        <translation>Fișier coduri straturi:</translation>
    </message>
</context>
<context>
    <name>korvane::ProjectLoadProgressDialog</name>
    <message>
        <source>Opening project</source>
        <translation>Deschidere proiect</translation>
    </message>
    <message>
        <source>Opening project: %1</source>
        <translation>Se deschide proiectul: %1</translation>
    </message>
    <message>
        <source>Loading file %1 of %2:
%3</source>
        <translation>Se încarcă fișierul %1 din %2:
%3</translation>
    </message>
</context>
<context>
    <name>korvane::ProjectSettingsDialog</name>
    <message>
        <source>Project Settings</source>
        <translation>Setări proiect</translation>
    </message>
    <message>
        <source>Vertex-coincidence tolerance controls how close two coordinates must be to count as the same point when Polygon-from-Polylines, Polygon Auto-Complete, and Polygon Join build a shape from existing geometry. Too tight and a real, closable shape can be rejected over an invisible sub-millimetre gap; too loose and distinct nearby points can be merged by mistake. The default (%1 mm) matches typical survey/LiDAR measurement precision.</source>
        <translation>Toleranța de coincidență a vârfurilor stabilește cât de apropiate trebuie să fie două coordonate pentru a fi considerate același punct când Poligon din polilinii, Completare automată poligon și Unire poligoane construiesc o formă din geometria existentă. Prea strictă, și o formă reală, care se poate închide, poate fi respinsă din cauza unui gol invizibil sub un milimetru; prea largă, și puncte apropiate distincte pot fi unite din greșeală. Valoarea implicită (%1 mm) corespunde preciziei obișnuite a măsurătorilor topografice/LiDAR.</translation>
    </message>
    <message>
        <source>Tolerance:</source>
        <translation>Toleranță:</translation>
    </message>
</context>
<context>
    <name>korvane::RangeSlider</name>
    <message>
        <source>max</source>
        <translation>max</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
</context>
<context>
    <name>korvane::RecordCommands</name>
    <message>
        <source>Cannot edit a record that has not been persisted to the shapefile yet (m_RecordIndex &lt; 0).</source>
        <translation>Nu se poate edita o înregistrare care nu a fost încă salvată în fișierul shapefile (m_RecordIndex &lt; 0).</translation>
    </message>
    <message>
        <source>Cannot delete a record that has not been persisted to the shapefile yet (m_RecordIndex &lt; 0).</source>
        <translation>Nu se poate șterge o înregistrare care nu a fost încă salvată în fișierul shapefile (m_RecordIndex &lt; 0).</translation>
    </message>
    <message>
        <source>Failed to mark shapefile record as deleted:
%1</source>
        <translation>Înregistrarea din shapefile nu a putut fi marcată ca ștearsă:
%1</translation>
    </message>
    <message>
        <source>Change Layer</source>
        <translation>Schimbare strat</translation>
    </message>
    <message>
        <source>Cannot change the layer of a record that has not been persisted to the shapefile yet (m_RecordIndex &lt; 0).</source>
        <translation>Nu se poate schimba stratul unei înregistrări care nu a fost încă salvată în fișierul shapefile (m_RecordIndex &lt; 0).</translation>
    </message>
    <message>
        <source>Failed to write layer metadata to DBF for record %1:
%2</source>
        <translation>Datele stratului nu au putut fi scrise în DBF pentru înregistrarea %1:
%2</translation>
    </message>
    <message>
        <source>Move Vertex</source>
        <translation>Mutare vârf</translation>
    </message>
    <message>
        <source>Failed to rewrite shapefile record:
%1</source>
        <translation>Înregistrarea din shapefile nu a putut fi rescrisă:
%1</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Rotire</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>Scalare</translation>
    </message>
    <message>
        <source>Failed to revert Coords window changes: %1</source>
        <translation>Modificările din fereastra de coordonate nu au putut fi anulate: %1</translation>
    </message>
</context>
<context>
    <name>korvane::RecordCopy</name>
    <message>
        <source>Copy failed: %1</source>
        <translation>Copierea a eșuat: %1</translation>
    </message>
    <message>
        <source>the record has no vertices</source>
        <translation>înregistrarea nu are vârfuri</translation>
    </message>
    <message>
        <source>Copy skipped: identical to an existing record.</source>
        <translation>Copiere omisă: identică cu o înregistrare existentă.</translation>
    </message>
</context>
<context>
    <name>korvane::RecordTransforms</name>
    <message>
        <source>Move</source>
        <translation>Mutare</translation>
    </message>
</context>
<context>
    <name>korvane::RecordWriter</name>
    <message>
        <source>Feature no longer exists.</source>
        <translation>Elementul nu mai există.</translation>
    </message>
    <message>
        <source>Cannot edit a record that has not been persisted to the shapefile yet (m_RecordIndex &lt; 0).</source>
        <translation>Nu se poate edita o înregistrare care nu a fost încă salvată în fișierul shapefile (m_RecordIndex &lt; 0).</translation>
    </message>
    <message>
        <source>%1 is one part of a shape of several parts (record %2 of the file); it cannot be written back alone without losing the other parts, so it was left unchanged.</source>
        <translation>%1 este o parte a unei forme din mai multe părți (înregistrarea %2 din fișier); nu poate fi rescrisă singură fără a pierde celelalte părți, așa că a rămas neschimbată.</translation>
    </message>
</context>
<context>
    <name>korvane::SelfTestDialog</name>
    <message>
        <source>First mismatch:</source>
        <translation>Prima nepotrivire:</translation>
    </message>
    <message>
        <source>Recorded ↔ Observed:</source>
        <translation>Înregistrat ↔ Observat:</translation>
    </message>
    <message>
        <source>Recorded comment:</source>
        <translation>Comentariu înregistrat:</translation>
    </message>
    <message>
        <source>Self-Test</source>
        <translation>Autotest</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Răsfoire...</translation>
    </message>
    <message>
        <source>Run Selected</source>
        <translation>Rulare selecție</translation>
    </message>
    <message>
        <source>Run All</source>
        <translation>Rulare toate</translation>
    </message>
    <message>
        <source>Sessions dir: %1</source>
        <translation>Dosarul sesiunilor: %1</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>Sesiune</translation>
    </message>
    <message>
        <source>Recorded at</source>
        <translation>Înregistrată la</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Versiune</translation>
    </message>
    <message>
        <source>Last result</source>
        <translation>Ultimul rezultat</translation>
    </message>
    <message>
        <source>Not yet run</source>
        <translation>Nerulată încă</translation>
    </message>
    <message>
        <source>%1 session(s) discovered.</source>
        <translation>%1 sesiune(i) găsite.</translation>
    </message>
    <message>
        <source>Choose sessions directory</source>
        <translation>Alegeți dosarul sesiunilor</translation>
    </message>
    <message>
        <source>Could not remove the previous report &apos;%1&apos;</source>
        <translation>Raportul anterior „%1” nu a putut fi șters</translation>
    </message>
    <message>
        <source>Could not launch self-test subprocess: %1</source>
        <translation>Subprocesul de autotest nu a putut fi pornit: %1</translation>
    </message>
    <message>
        <source>Subprocess timed out after %1s</source>
        <translation>Subprocesul a depășit timpul după %1s</translation>
    </message>
    <message>
        <source>Self-test subprocess crashed: %1</source>
        <translation>Subprocesul de autotest s-a prăbușit: %1</translation>
    </message>
    <message>
        <source>The self-test subprocess exited with code %1</source>
        <translation>Subprocesul de autotest s-a încheiat cu codul %1</translation>
    </message>
    <message>
        <source>Could not read subprocess report: %1</source>
        <translation>Raportul subprocesului nu a putut fi citit: %1</translation>
    </message>
    <message>
        <source>the report holds no result</source>
        <translation>raportul nu conține niciun rezultat</translation>
    </message>
    <message>
        <source>Running %1 / %2 — %3</source>
        <translation>Rulare %1 / %2 — %3</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>REUȘIT</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>EȘUAT</translation>
    </message>
    <message>
        <source>%1 passed, %2 failed.</source>
        <translation>%1 reușite, %2 eșuate.</translation>
    </message>
    <message>
        <source>(no screenshot)</source>
        <translation>(fără captură)</translation>
    </message>
    <message>
        <source>(observed screenshot unavailable in v1)</source>
        <translation>(captura observată nu este disponibilă în v1)</translation>
    </message>
</context>
<context>
    <name>korvane::SessionRecorderDock</name>
    <message>
        <source>Comment for next event:</source>
        <translation>Comentariu pentru evenimentul următor:</translation>
    </message>
    <message>
        <source>Describe what the next action should do…</source>
        <translation>Descrieți ce ar trebui să facă acțiunea următoare…</translation>
    </message>
    <message>
        <source>Recent comments:</source>
        <translation>Comentarii recente:</translation>
    </message>
    <message>
        <source>● Recording — %1</source>
        <translation>● Înregistrare — %1</translation>
    </message>
    <message>
        <source>Ready to record …</source>
        <translation>Gata de înregistrare …</translation>
    </message>
    <message>
        <source>Session Recorder</source>
        <translation>Înregistrator de sesiune</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Înregistrare</translation>
    </message>
    <message>
        <source>Start Recording</source>
        <translation>Pornire înregistrare</translation>
    </message>
    <message>
        <source>Snap comment to next event</source>
        <translation>Atașare comentariu la evenimentul următor</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Oprire</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anulare</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Redare</translation>
    </message>
</context>
<context>
    <name>korvane::ShapeDataDialog</name>
    <message>
        <source>Shape DBF Data — %1</source>
        <translation>Date shape DBF — %1</translation>
    </message>
    <message>
        <source>Shape DBF Data</source>
        <translation>Date shape DBF</translation>
    </message>
    <message>
        <source>Shapefile:</source>
        <translation>Fișier shape:</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Selectare totală</translation>
    </message>
    <message>
        <source>Focus on geometry</source>
        <translation>Centrare pe geometrie</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Setare</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Valoare</translation>
    </message>
    <message>
        <source>Use the controls below to change the Z coordinate of every vertex of the selected features.</source>
        <translation>Folosiți comenzile de mai jos pentru a schimba coordonata Z a fiecărui vârf al entităților selectate.</translation>
    </message>
</context>
<context>
    <name>korvane::ShapeDataModel</name>
    <message>
        <source>Invalid shapefile path.</source>
        <translation>Cale de fișier shape nevalidă.</translation>
    </message>
    <message>
        <source>Could not open DBF for writing.</source>
        <translation>Fișierul DBF nu a putut fi deschis pentru scriere.</translation>
    </message>
    <message>
        <source>DBF has no %1 column.</source>
        <translation>Fișierul DBF nu are coloana %1.</translation>
    </message>
    <message>
        <source>DBF has no record %1.</source>
        <translation>Fișierul DBF nu are înregistrarea %1.</translation>
    </message>
    <message>
        <source>DBFWriteStringAttribute failed.</source>
        <translation>DBFWriteStringAttribute a eșuat.</translation>
    </message>
    <message>
        <source>Edit failed</source>
        <translation>Editare eșuată</translation>
    </message>
    <message>
        <source>This record has not been persisted to the shapefile yet — save the project before editing attributes.</source>
        <translation>Această înregistrare nu a fost încă scrisă în fișierul shape — salvați proiectul înainte de a edita atributele.</translation>
    </message>
    <message>
        <source>Failed to update %1 for record %2 in %3:
%4</source>
        <translation>Actualizarea %1 pentru înregistrarea %2 din %3 a eșuat:
%4</translation>
    </message>
</context>
<context>
    <name>korvane::SplatEntries</name>
    <message>
        <source>Splats are not available for %1: %2</source>
        <translation>Splaturile nu sunt disponibile pentru %1: %2</translation>
    </message>
    <message>
        <source>%1: showing the %2 most important of %3 splats (splat budget, Settings).</source>
        <translation>%1: se afișează cele mai importante %2 din %3 splaturi (bugetul de splaturi, Setări).</translation>
    </message>
    <message>
        <source>%1 is still being imported. Try again when it has loaded.</source>
        <translation>%1 se importă încă. Încercați din nou după ce s-a încărcat.</translation>
    </message>
    <message>
        <source>Edge Detection is running. Finish or cancel it first.</source>
        <translation>Detectarea marginilor rulează. Finalizați-o sau anulați-o mai întâi.</translation>
    </message>
    <message>
        <source>Re-importing %1…</source>
        <translation>Se reimportă %1…</translation>
    </message>
</context>
<context>
    <name>korvane::SplatMoveDialog</name>
    <message>
        <source>Move to Position</source>
        <translation>Mutare la poziție</translation>
    </message>
    <message>
        <source>Where the centre of the splat should be. Lines drawn on the splat do not move with it: move it first, then draw.</source>
        <translation>Unde trebuie să fie centrul splat-ului. Liniile desenate pe splat nu se mută odată cu el: mutați-l întâi, apoi desenați.</translation>
    </message>
    <message>
        <source>Use 3D Cursor</source>
        <translation>Folosește cursorul 3D</translation>
    </message>
    <message>
        <source>The 3D cursor has no position: point at the cloud first.</source>
        <translation>Cursorul 3D nu are o poziție: indicați întâi norul.</translation>
    </message>
    <message>
        <source>Original Position</source>
        <translation>Poziția originală</translation>
    </message>
</context>
<context>
    <name>korvane::TerrainDrape</name>
    <message>
        <source>Project to Terrain</source>
        <translation>Proiectare pe teren</translation>
    </message>
    <message>
        <source>No visible point cloud to project onto.</source>
        <translation>Niciun nor de puncte vizibil pe care să se proiecteze.</translation>
    </message>
    <message>
        <source>No surface found under %1 — nothing was changed.</source>
        <translation>Nicio suprafață găsită sub %1 — nu s-a modificat nimic.</translation>
    </message>
    <message>
        <source>Failed to rewrite shapefile record:
%1</source>
        <translation>Rescrierea înregistrării shapefile a eșuat:
%1</translation>
    </message>
    <message>
        <source>Projected all %1 vertices to the terrain.</source>
        <translation>Toate cele %1 vârfuri au fost proiectate pe teren.</translation>
    </message>
    <message>
        <source>Projected %1 of %2 vertices; %3 had no surface and kept their height.</source>
        <translation>Au fost proiectate %1 din %2 vârfuri; %3 nu au avut suprafață și și-au păstrat înălțimea.</translation>
    </message>
</context>
<context>
    <name>korvane::TextImportDialog</name>
    <message>
        <source>Import Text Points — %1</source>
        <translation>Import puncte text — %1</translation>
    </message>
    <message>
        <source>Could not preview &quot;%1&quot;:</source>
        <translation>Nu se poate previzualiza „%1”:</translation>
    </message>
    <message>
        <source>Choose the meaning of each column below, then pick how to import &quot;%1&quot;.</source>
        <translation>Alegeți semnificația fiecărei coloane de mai jos, apoi modul de import pentru „%1”.</translation>
    </message>
    <message>
        <source>Import as</source>
        <translation>Importă ca</translation>
    </message>
    <message>
        <source>Normal point cloud</source>
        <translation>Nor de puncte obișnuit</translation>
    </message>
    <message>
        <source>Control Points</source>
        <translation>Puncte de control</translation>
    </message>
    <message>
        <source>Layer — drives the control points&apos; colour</source>
        <translation>Strat — dă culoarea punctelor de control</translation>
    </message>
    <message>
        <source>Control points</source>
        <translation>Puncte de control</translation>
    </message>
    <message>
        <source>Role</source>
        <translation>Rol</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignoră</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Z</source>
        <translation>Z</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Assign a column to X, Y, and Z before importing.</source>
        <translation>Atribuiți câte o coloană pentru X, Y și Z înainte de import.</translation>
    </message>
    <message>
        <source>The columns assigned to X, Y, or Z contain values that are not numbers.</source>
        <translation>Coloanele atribuite lui X, Y sau Z conțin valori care nu sunt numere.</translation>
    </message>
</context>
<context>
    <name>korvane::ToolArming</name>
    <message>
        <source>Delete Selection</source>
        <translation>Ștergere selecție</translation>
    </message>
    <message>
        <source>A drawing tool</source>
        <translation>Un instrument de desenare</translation>
    </message>
    <message>
        <source>%1 is armed — press Esc to put it away, then right-click to open the menu.</source>
        <translation>%1 este activ — apăsați Esc pentru a-l dezactiva, apoi clic dreapta pentru a deschide meniul.</translation>
    </message>
    <message>
        <source>Polyline</source>
        <translation>Polilinie</translation>
    </message>
    <message>
        <source>Polygon</source>
        <translation>Poligon</translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation>Dreptunghi</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>Punct</translation>
    </message>
    <message>
        <source>%1 drawing is not available — the current sink only accepts a different geometry kind.</source>
        <translation>Desenarea %1 nu este disponibilă — destinația curentă acceptă doar alt tip de geometrie.</translation>
    </message>
    <message>
        <source>No vertex placed: the button was held too long for a click. Click briefly.</source>
        <translation>Niciun vârf plasat: butonul a fost ținut apăsat prea mult pentru un clic. Faceți un clic scurt.</translation>
    </message>
    <message>
        <source>No vertex placed: nothing under the pointer to place it on. Click on the point cloud, a drawn line or the terrain.</source>
        <translation>Niciun vârf plasat: sub cursor nu este nimic pe care să fie pus. Faceți clic pe norul de puncte, pe o linie desenată sau pe teren.</translation>
    </message>
</context>
<context>
    <name>korvane::ToolIndicator</name>
    <message>
        <source>Draw Polygon</source>
        <translation>Desenare poligon</translation>
    </message>
    <message>
        <source>Polygon auto-complete</source>
        <translation>Poligon cu completare automată</translation>
    </message>
    <message>
        <source>Draw Circle</source>
        <translation>Desenare cerc</translation>
    </message>
    <message>
        <source>Draw Arc</source>
        <translation>Desenare arc</translation>
    </message>
    <message>
        <source>Draw Curve</source>
        <translation>Desenare curbă</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Tăiere</translation>
    </message>
    <message>
        <source>Draw Rectangle</source>
        <translation>Desenare dreptunghi</translation>
    </message>
    <message>
        <source>Draw Point</source>
        <translation>Desenare punct</translation>
    </message>
    <message>
        <source>Draw Fence</source>
        <translation>Desenare gard</translation>
    </message>
    <message>
        <source>Draw Polyline</source>
        <translation>Desenare polilinie</translation>
    </message>
    <message>
        <source>Delete Vertex</source>
        <translation>Ștergere vârf</translation>
    </message>
    <message>
        <source>Move Vertex</source>
        <translation>Mutare vârf</translation>
    </message>
    <message>
        <source>Insert Vertex</source>
        <translation>Inserare vârf</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Adjust Sides</source>
        <translation>Ajustare laturi</translation>
    </message>
    <message>
        <source>Rotate Fence</source>
        <translation>Rotire gard</translation>
    </message>
    <message>
        <source>Explode Polygon</source>
        <translation>Descompunere poligon</translation>
    </message>
    <message>
        <source>Join Polygons</source>
        <translation>Unire poligoane</translation>
    </message>
    <message>
        <source>Draw Polygon from Polylines</source>
        <translation>Desenare poligon din polilinii</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Oricare</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>Punct</translation>
    </message>
    <message>
        <source>Polyline</source>
        <translation>Polilinie</translation>
    </message>
    <message>
        <source>Polygon</source>
        <translation>Poligon</translation>
    </message>
    <message>
        <source>Select: %1</source>
        <translation>Selectare: %1</translation>
    </message>
    <message>
        <source>Snap in stereo: keys</source>
        <translation>Aliniere în stereo: taste</translation>
    </message>
    <message>
        <source>Vertex</source>
        <translation>Vârf</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Linie</translation>
    </message>
    <message>
        <source>Terrain</source>
        <translation>Teren</translation>
    </message>
    <message>
        <source>Orthophoto</source>
        <translation>Ortofoto</translation>
    </message>
    <message>
        <source>Snap: %1</source>
        <translation>Aliniere: %1</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Niciuna</translation>
    </message>
</context>
<context>
    <name>korvane::ToolReferenceDialog</name>
    <message>
        <source>Tool Reference</source>
        <translation>Referință unelte</translation>
    </message>
</context>
<context>
    <name>korvane::TopologyCommands</name>
    <message>
        <source>Explode Polygon: click a polygon&apos;s boundary.</source>
        <translation>Descompunere poligon: faceți clic pe conturul unui poligon.</translation>
    </message>
    <message>
        <source>Polygon from Polylines</source>
        <translation>Poligon din polilinii</translation>
    </message>
    <message>
        <source>Cut Polygon</source>
        <translation>Tăiere poligon</translation>
    </message>
</context>
<context>
    <name>korvane::TopologyEdits</name>
    <message>
        <source>Current layer &apos;%1&apos; is not for polygons. Choose a layer for polygons to draw new polygons!</source>
        <translation>Stratul curent „%1” nu este pentru poligoane. Alegeți un strat pentru poligoane pentru a desena poligoane noi!</translation>
    </message>
    <message>
        <source>Polygon from Polylines: no enclosing region found at this point.</source>
        <translation>Poligon din polilinii: nicio regiune închisă găsită în acest punct.</translation>
    </message>
    <message>
        <source>A polygon already exists for this region.</source>
        <translation>Există deja un poligon pentru această regiune.</translation>
    </message>
    <message>
        <source>Can&apos;t create the polygon — it needs at least 3 points with different coordinates.</source>
        <translation>Poligonul nu poate fi creat — are nevoie de cel puțin 3 puncte cu coordonate diferite.</translation>
    </message>
    <message>
        <source>Polygon created from the enclosing region.</source>
        <translation>Poligon creat din regiunea închisă.</translation>
    </message>
    <message>
        <source>No closed chain contains this polyline — see red markers at the chain stops.</source>
        <translation>Niciun lanț închis nu conține această polilinie — vedeți marcajele roșii la capetele lanțului.</translation>
    </message>
    <message>
        <source>A polygon already exists with the same outline.</source>
        <translation>Există deja un poligon cu același contur.</translation>
    </message>
    <message>
        <source>Polygon from Polylines</source>
        <translation>Poligon din polilinii</translation>
    </message>
    <message>
        <source>Polygon created (%1 source polylines removed, %2 kept — used only partly).</source>
        <translation>Poligon creat (%1 polilinii sursă eliminate, %2 păstrate — folosite doar parțial).</translation>
    </message>
    <message>
        <source>Polygon created from polylines (%1 source polylines removed).</source>
        <translation>Poligon creat din polilinii (%1 polilinii sursă eliminate).</translation>
    </message>
    <message>
        <source>Cannot edit a record that has not been persisted to the shapefile yet (m_RecordIndex &lt; 0).</source>
        <translation>Nu se poate edita o înregistrare care nu a fost încă salvată în shapefile (m_RecordIndex &lt; 0).</translation>
    </message>
    <message>
        <source>Failed to rewrite shapefile record:
%1</source>
        <translation>Rescrierea înregistrării shapefile a eșuat:
%1</translation>
    </message>
    <message>
        <source>Polygon auto-complete needs to cross an existing polygon or polyline exactly twice.</source>
        <translation>Completarea automată a poligonului trebuie să traverseze exact de două ori un poligon sau o polilinie existentă.</translation>
    </message>
    <message>
        <source>Polygon auto-complete</source>
        <translation>Completare automată poligon</translation>
    </message>
    <message>
        <source>Cut needs a stroke that crosses one polygon&apos;s boundary exactly twice, or one polyline exactly once.</source>
        <translation>Tăierea are nevoie de o linie care traversează conturul unui poligon exact de două ori sau o polilinie exact o dată.</translation>
    </message>
    <message>
        <source>Cut: the target has no on-disk record yet — save the project once and try again.</source>
        <translation>Tăiere: ținta nu are încă o înregistrare pe disc — salvați proiectul o dată și încercați din nou.</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Tăiere</translation>
    </message>
    <message>
        <source>Conforming snap failed to rewrite record: %1</source>
        <translation>Inserarea conformă nu a putut rescrie înregistrarea: %1</translation>
    </message>
    <message>
        <source>Explode Polygon: click a polygon&apos;s boundary.</source>
        <translation>Descompunere poligon: faceți clic pe conturul unui poligon.</translation>
    </message>
    <message>
        <source>Explode Polygon: the target has no on-disk record yet — save the project once and try again.</source>
        <translation>Descompunere poligon: ținta nu are încă o înregistrare pe disc — salvați proiectul o dată și încercați din nou.</translation>
    </message>
    <message>
        <source>Explode Polygon: could not explode this polygon.</source>
        <translation>Descompunere poligon: acest poligon nu a putut fi descompus.</translation>
    </message>
    <message>
        <source>Explode Polygon</source>
        <translation>Descompunere poligon</translation>
    </message>
    <message>
        <source>Join Polygons: now select the second polygon.</source>
        <translation>Unire poligoane: acum selectați al doilea poligon.</translation>
    </message>
    <message>
        <source>Join Polygons: click a polygon.</source>
        <translation>Unire poligoane: faceți clic pe un poligon.</translation>
    </message>
    <message>
        <source>Join Polygons: both polygons must be in the same shapefile.</source>
        <translation>Unire poligoane: ambele poligoane trebuie să fie în același shapefile.</translation>
    </message>
    <message>
        <source>Join Polygons: a target has no on-disk record yet — save the project once and try again.</source>
        <translation>Unire poligoane: o țintă nu are încă o înregistrare pe disc — salvați proiectul o dată și încercați din nou.</translation>
    </message>
    <message>
        <source>Join Polygons: both polygons must be on the same layer.</source>
        <translation>Unire poligoane: ambele poligoane trebuie să fie pe același strat.</translation>
    </message>
    <message>
        <source>Join Polygons: the two polygons have no common edge.</source>
        <translation>Unire poligoane: cele două poligoane nu au nicio latură comună.</translation>
    </message>
    <message>
        <source>Join Polygons: these polygons don&apos;t share a single continuous edge, so they can&apos;t be joined.</source>
        <translation>Unire poligoane: aceste poligoane nu au o singură latură comună continuă, deci nu pot fi unite.</translation>
    </message>
    <message>
        <source>Join Polygons: invalid polygon geometry.</source>
        <translation>Unire poligoane: geometrie de poligon nevalidă.</translation>
    </message>
    <message>
        <source>Join Polygons</source>
        <translation>Unire poligoane</translation>
    </message>
</context>
<context>
    <name>korvane::TutorialControlsDock</name>
    <message>
        <source>✔ Playback matches the recording.</source>
        <translation>✔ Redarea corespunde înregistrării.</translation>
    </message>
    <message>
        <source>✘ Playback differs from the recording: %1</source>
        <translation>✘ Redarea diferă de înregistrare: %1</translation>
    </message>
    <message>
        <source>Tutorial complete.</source>
        <translation>Tutorial încheiat.</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Redare</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pauză</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Oprire</translation>
    </message>
    <message>
        <source>&lt; Step</source>
        <translation>&lt; Pas</translation>
    </message>
    <message>
        <source>Step &gt;</source>
        <translation>Pas &gt;</translation>
    </message>
    <message>
        <source>Tutorial</source>
        <translation>Tutorial</translation>
    </message>
    <message numerus="yes">
        <source>%n step(s) didn&apos;t replay exactly</source>
        <translation>
            <numerusform>%n pas nu a fost redat exact</numerusform>
            <numerusform>%n pași nu au fost redați exact</numerusform>
            <numerusform>%n de pași nu au fost redați exact</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>korvane::TutorialPlaybackSession</name>
    <message>
        <source>Starting playback…</source>
        <translation>Se pornește redarea…</translation>
    </message>
    <message>
        <source>Loading session…</source>
        <translation>Se încarcă sesiunea…</translation>
    </message>
    <message>
        <source>Opening project…</source>
        <translation>Se deschide proiectul…</translation>
    </message>
    <message>
        <source>Viewport is %1×%2 but this was recorded at %3×%4 — replayed clicks may land on the wrong point.</source>
        <translation>Vizorul are %1×%2, dar înregistrarea s-a făcut la %3×%4 — clicurile redate pot nimeri în alt punct.</translation>
    </message>
</context>
<context>
    <name>korvane::TutorialPlayer</name>
    <message>
        <source>Could not make a disposable copy of &apos;%1&apos;; the session is not played, so that it cannot change the original.</source>
        <translation>Nu s-a putut face o copie de lucru a „%1”; sesiunea nu este redată, ca să nu modifice originalul.</translation>
    </message>
    <message>
        <source>This step couldn&apos;t be shown — continuing.</source>
        <translation>Acest pas nu a putut fi afișat — se continuă.</translation>
    </message>
</context>
<context>
    <name>korvane::UndoHistory</name>
    <message>
        <source>Undo/redo failed to remove record: %1</source>
        <translation>Anularea/refacerea nu a putut elimina înregistrarea: %1</translation>
    </message>
    <message>
        <source>Undo/redo failed to rewrite record: %1</source>
        <translation>Anularea/refacerea nu a putut rescrie înregistrarea: %1</translation>
    </message>
</context>
<context>
    <name>korvane::VertexTools</name>
    <message>
        <source>Delete Point</source>
        <translation>Ștergere punct</translation>
    </message>
    <message>
        <source>Delete Vertex</source>
        <translation>Ștergere vârf</translation>
    </message>
    <message>
        <source>Cannot edit a record that has not been persisted to the shapefile yet (m_RecordIndex &lt; 0).</source>
        <translation>Nu se poate edita o înregistrare care nu a fost încă scrisă în fișierul shape (m_RecordIndex &lt; 0).</translation>
    </message>
    <message>
        <source>Failed to rewrite shapefile record:
%1</source>
        <translation>Rescrierea înregistrării din fișierul shape a eșuat:
%1</translation>
    </message>
</context>
<context>
    <name>korvane::WriteFileBytes</name>
    <message>
        <source>Cannot write &apos;%1&apos;: %2</source>
        <translation>Nu se poate scrie „%1”: %2</translation>
    </message>
    <message>
        <source>no file name</source>
        <translation>niciun nume de fișier</translation>
    </message>
</context>
<context>
    <name>korvane::ZEdits</name>
    <message>
        <source>%1 of %2 records could not be written: %3</source>
        <translation>%1 din %2 înregistrări nu au putut fi scrise: %3</translation>
    </message>
    <message>
        <source>Shapefile no longer loaded.</source>
        <translation>Shapefile-ul nu mai este încărcat.</translation>
    </message>
    <message>
        <source>No selected feature could be edited.</source>
        <translation>Niciun element selectat nu a putut fi editat.</translation>
    </message>
    <message>
        <source>No selected feature could be reverted.</source>
        <translation>Niciun element selectat nu a putut fi readus.</translation>
    </message>
</context>
<context>
    <name>korvane::account::AuthService</name>
    <message>
        <source>You are not signed in.</source>
        <translation>Nu sunteți autentificat.</translation>
    </message>
    <message>
        <source>The password is not correct.</source>
        <translation>Parola nu este corectă.</translation>
    </message>
    <message>
        <source>An admin account cannot be deleted here. Another admin must change its role first.</source>
        <translation>Un cont de administrator nu poate fi șters de aici. Un alt administrator trebuie mai întâi să-i schimbe rolul.</translation>
    </message>
    <message>
        <source>Too many attempts. Try again later.</source>
        <translation>Prea multe încercări. Încercați din nou mai târziu.</translation>
    </message>
    <message>
        <source>The account could not be deleted. Check your connection and try again.</source>
        <translation>Contul nu a putut fi șters. Verificați conexiunea și încercați din nou.</translation>
    </message>
    <message>
        <source>Could not reach the server. Check your connection and try again.</source>
        <translation>Serverul nu a putut fi contactat. Verificați conexiunea și încercați din nou.</translation>
    </message>
</context>
<context>
    <name>korvane::account::DeleteAccountDialog</name>
    <message>
        <source>Delete Account</source>
        <translation>Ștergere cont</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Your account will be deleted now. This cannot be undone.&lt;/b&gt;&lt;/p&gt;&lt;p&gt;The service deletes your account, its sign-in and its settings on the server, and everything that could show that it was yours. Reports and feedback you already sent remain only as anonymous statistics, without their text, logs or addresses.&lt;/p&gt;&lt;p&gt;On this computer Korvane removes its own sign-in, logs and crash files. Your projects and data files are left alone.&lt;/p&gt;&lt;p&gt;You can register again later with the same email address; it will be a new account.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;Contul dumneavoastră va fi șters acum. Această acțiune nu poate fi anulată.&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Serviciul șterge contul, autentificarea și setările lui de pe server, precum și tot ce ar putea arăta că vă aparținea. Rapoartele și părerile trimise deja rămân doar ca statistici anonime, fără text, jurnale sau adrese.&lt;/p&gt;&lt;p&gt;Pe acest calculator Korvane își șterge propria autentificare, jurnalele și fișierele de eroare. Proiectele și fișierele de date rămân neatinse.&lt;/p&gt;&lt;p&gt;Vă puteți înregistra din nou mai târziu cu aceeași adresă de e-mail; va fi un cont nou.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Parolă:</translation>
    </message>
    <message>
        <source>Type %1 to confirm:</source>
        <translation>Tastați %1 pentru confirmare:</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>ȘTERGE</translation>
    </message>
</context>
<context>
    <name>korvane::account::LoginDialog</name>
    <message>
        <source>Sign in to Korvane</source>
        <translation>Autentificare în Korvane</translation>
    </message>
    <message>
        <source>name@example.com</source>
        <translation>nume@exemplu.ro</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>E-mail:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Parolă:</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Autentificare</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Înregistrare</translation>
    </message>
    <message>
        <source>Forgot password?</source>
        <translation>Ați uitat parola?</translation>
    </message>
    <message>
        <source>If you are not using the latest version, please download it from %1.</source>
        <translation>Dacă nu folosiți cea mai nouă versiune, descărcați-o de la %1.</translation>
    </message>
    <message>
        <source>Confirm password:</source>
        <translation>Confirmați parola:</translation>
    </message>
    <message>
        <source>Create account</source>
        <translation>Creare cont</translation>
    </message>
    <message>
        <source>Back to sign in</source>
        <translation>Înapoi la autentificare</translation>
    </message>
    <message>
        <source>Send reset link</source>
        <translation>Trimite linkul de resetare</translation>
    </message>
    <message>
        <source>Enter your email and password.</source>
        <translation>Introduceți adresa de e-mail și parola.</translation>
    </message>
    <message>
        <source>Please enter a valid email address.</source>
        <translation>Introduceți o adresă de e-mail validă.</translation>
    </message>
    <message>
        <source>Password must be at least 8 characters.</source>
        <translation>Parola trebuie să aibă cel puțin 8 caractere.</translation>
    </message>
    <message>
        <source>The passwords do not match.</source>
        <translation>Parolele nu coincid.</translation>
    </message>
    <message>
        <source>Check your email and click the verification link. This window will sign you in automatically once verified. (Check your spam folder if it doesn&apos;t arrive.)</source>
        <translation>Verificați e-mailul și deschideți linkul de verificare. Această fereastră vă autentifică automat după verificare. (Dacă mesajul nu sosește, verificați dosarul de spam.)</translation>
    </message>
    <message>
        <source>If an account exists for that address, a reset link has been sent. Check your email (and spam folder).</source>
        <translation>Dacă există un cont pentru această adresă, a fost trimis un link de resetare. Verificați e-mailul (și dosarul de spam).</translation>
    </message>
    <message>
        <source>Quit Korvane?</source>
        <translation>Închideți Korvane?</translation>
    </message>
    <message>
        <source>You are not signed in. Do you want to quit Korvane?</source>
        <translation>Nu sunteți autentificat. Doriți să închideți Korvane?</translation>
    </message>
</context>
<context>
    <name>korvane::eula::EulaDialog</name>
    <message>
        <source>Korvane — Terms of Use &amp; Privacy</source>
        <translation>Korvane — Termeni de utilizare &amp; confidențialitate</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Accept</translation>
    </message>
    <message>
        <source>Decline</source>
        <translation>Refuz</translation>
    </message>
</context>
<context>
    <name>korvane::eula::EulaService</name>
    <message>
        <source>Decline Terms?</source>
        <translation>Refuzați termenii?</translation>
    </message>
    <message>
        <source>If you decline the Terms of Use, Korvane will close, and you will be asked to accept them again next time you start it.

Are you sure you want to decline?</source>
        <translation>Dacă refuzați Termenii de utilizare, Korvane se va închide, iar la următoarea pornire vi se va cere din nou să îi acceptați.

Sigur doriți să refuzați?</translation>
    </message>
    <message>
        <source>Korvane</source>
        <translation>Korvane</translation>
    </message>
    <message>
        <source>You declined the Terms of Use. Korvane will now close.</source>
        <translation>Ați refuzat Termenii de utilizare. Korvane se va închide acum.</translation>
    </message>
</context>
<context>
    <name>korvane::feedback::FeedbackDialog</name>
    <message>
        <source>Send Feedback</source>
        <translation>Trimiteți o părere</translation>
    </message>
    <message>
        <source>How is Korvane working for you? Only the overall rating is required.</source>
        <translation>Cum vă merge cu Korvane? Doar nota generală este obligatorie.</translation>
    </message>
    <message>
        <source>Overall experience</source>
        <translation>Impresie generală</translation>
    </message>
    <message>
        <source>Rate specific areas (optional)</source>
        <translation>Notați anumite aspecte (opțional)</translation>
    </message>
    <message>
        <source>Ease of use</source>
        <translation>Ușurință în utilizare</translation>
    </message>
    <message>
        <source>Performance</source>
        <translation>Performanță</translation>
    </message>
    <message>
        <source>Stability</source>
        <translation>Stabilitate</translation>
    </message>
    <message>
        <source>Features</source>
        <translation>Funcționalități</translation>
    </message>
    <message>
        <source>Tell us more (optional)</source>
        <translation>Spuneți-ne mai multe (opțional)</translation>
    </message>
    <message>
        <source>What worked well? What got in your way? What would you change?</source>
        <translation>Ce a mers bine? Ce v-a încurcat? Ce ați schimba?</translation>
    </message>
    <message>
        <source>Include system information</source>
        <translation>Includeți informații despre sistem</translation>
    </message>
    <message>
        <source>Helps us make sense of performance and stability reports. No file paths, project names or coordinates are sent.</source>
        <translation>Ne ajută să înțelegem rapoartele de performanță și stabilitate. Nu se trimit căi de fișiere, nume de proiecte sau coordonate.</translation>
    </message>
    <message>
        <source>View what is sent</source>
        <translation>Vedeți ce se trimite</translation>
    </message>
    <message>
        <source>
Project: %1 cloud(s), %2 points</source>
        <translation>
Proiect: %1 nor(i), %2 puncte</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Trimite</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anulare</translation>
    </message>
    <message>
        <source>%1 characters left</source>
        <translation>%1 caractere rămase</translation>
    </message>
    <message>
        <source>Sending...</source>
        <translation>Se trimite...</translation>
    </message>
    <message>
        <source>Sending your feedback...</source>
        <translation>Se trimite părerea dumneavoastră...</translation>
    </message>
</context>
<context>
    <name>korvane::feedback::FeedbackService</name>
    <message>
        <source>Please choose an overall rating before sending.</source>
        <translation>Alegeți o notă generală înainte de trimitere.</translation>
    </message>
    <message>
        <source>Could not reach the server. Check your connection and try again — your feedback has not been lost.</source>
        <translation>Serverul nu a putut fi contactat. Verificați conexiunea și încercați din nou — părerea dumneavoastră nu s-a pierdut.</translation>
    </message>
    <message>
        <source>Your session has expired. Please sign in again, then resend.</source>
        <translation>Sesiunea a expirat. Autentificați-vă din nou, apoi retrimiteți.</translation>
    </message>
    <message>
        <source>You have sent several pieces of feedback recently. Please try again a little later.</source>
        <translation>Ați trimis recent mai multe păreri. Încercați din nou puțin mai târziu.</translation>
    </message>
    <message>
        <source>The server rejected this feedback: %1</source>
        <translation>Serverul a respins această părere: %1</translation>
    </message>
    <message>
        <source>The server rejected this feedback (error %1).</source>
        <translation>Serverul a respins această părere (eroare %1).</translation>
    </message>
</context>
<context>
    <name>korvane::feedback::StarRatingWidget</name>
    <message numerus="yes">
        <source>%n star(s)</source>
        <translation>
            <numerusform>%n stea</numerusform>
            <numerusform>%n stele</numerusform>
            <numerusform>%n de stele</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>korvane::issues::IssueReportService</name>
    <message>
        <source>Report an Issue</source>
        <translation>Raportați o problemă</translation>
    </message>
    <message>
        <source>Thank you — your report was sent.</source>
        <translation>Vă mulțumim — raportul a fost trimis.</translation>
    </message>
    <message>
        <source>Could not reach the server. Check your connection and try again, or save the report to a file.</source>
        <translation>Serverul nu a putut fi contactat. Verificați conexiunea și încercați din nou sau salvați raportul într-un fișier.</translation>
    </message>
    <message>
        <source>Your session has expired. Please sign in again, then resend.</source>
        <translation>Sesiunea a expirat. Autentificați-vă din nou, apoi retrimiteți.</translation>
    </message>
    <message>
        <source>The report is too large to send. Save it to a file instead.</source>
        <translation>Raportul este prea mare pentru a fi trimis. Salvați-l într-un fișier.</translation>
    </message>
    <message>
        <source>You have sent several reports recently. Please try again a little later.</source>
        <translation>Ați trimis recent mai multe rapoarte. Încercați din nou puțin mai târziu.</translation>
    </message>
    <message>
        <source>The server rejected this report: %1</source>
        <translation>Serverul a respins acest raport: %1</translation>
    </message>
    <message>
        <source>The server rejected this report (error %1).</source>
        <translation>Serverul a respins acest raport (eroare %1).</translation>
    </message>
</context>
<context>
    <name>korvane::issues::ReportIssueDialog</name>
    <message>
        <source>Report an Issue</source>
        <translation>Raportați o problemă</translation>
    </message>
    <message>
        <source>What happened?</source>
        <translation>Ce s-a întâmplat?</translation>
    </message>
    <message>
        <source>Describe what you were doing and what went wrong. Steps to reproduce it help a lot.</source>
        <translation>Descrieți ce făceați și ce nu a mers. Pașii pentru reproducere ajută mult.</translation>
    </message>
    <message>
        <source>Include application logs</source>
        <translation>Includeți jurnalele aplicației</translation>
    </message>
    <message>
        <source>This session</source>
        <translation>Sesiunea aceasta</translation>
    </message>
    <message>
        <source>Previous session</source>
        <translation>Sesiunea anterioară</translation>
    </message>
    <message>
        <source>Preview…</source>
        <translation>Previzualizare…</translation>
    </message>
    <message>
        <source>Save Report…</source>
        <translation>Salvare raport…</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Trimite</translation>
    </message>
    <message>
        <source>Also sent: Korvane %1, %2%3</source>
        <translation>Se mai trimit: Korvane %1, %2%3</translation>
    </message>
    <message>
        <source>Sending…</source>
        <translation>Se trimite…</translation>
    </message>
    <message>
        <source>Sign in to send reports.</source>
        <translation>Autentificați-vă pentru a trimite rapoarte.</translation>
    </message>
    <message>
        <source>Sign in to send reports. You can still save the report to a file.</source>
        <translation>Autentificați-vă pentru a trimite rapoarte. Puteți totuși salva raportul într-un fișier.</translation>
    </message>
    <message>
        <source>What will be sent</source>
        <translation>Ce se va trimite</translation>
    </message>
    <message>
        <source>Save Report</source>
        <translation>Salvare raport</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Fișiere text (*.txt)</translation>
    </message>
    <message>
        <source>Could not save the report: %1</source>
        <translation>Raportul nu a putut fi salvat: %1</translation>
    </message>
    <message>
        <source>Report saved to %1. You can email it to support.</source>
        <translation>Raport salvat în %1. Îl puteți trimite prin e-mail echipei de asistență.</translation>
    </message>
</context>
<context>
    <name>korvane::logging::LogDock</name>
    <message>
        <source>Logs</source>
        <translation>Jurnale</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Toate</translation>
    </message>
    <message>
        <source>Info and above</source>
        <translation>Informații și mai grave</translation>
    </message>
    <message>
        <source>Warnings and above</source>
        <translation>Avertismente și mai grave</translation>
    </message>
    <message>
        <source>Errors only</source>
        <translation>Doar erori</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Căutare</translation>
    </message>
    <message>
        <source>Previous match</source>
        <translation>Potrivirea anterioară</translation>
    </message>
    <message>
        <source>Next match</source>
        <translation>Potrivirea următoare</translation>
    </message>
    <message>
        <source>Auto-scroll</source>
        <translation>Derulare automată</translation>
    </message>
    <message>
        <source>Record debug messages</source>
        <translation>Înregistrează mesajele de depanare</translation>
    </message>
    <message>
        <source>Also record developer debug messages (many lines; useful when investigating a problem). Show them with the level filter &quot;All&quot;.</source>
        <translation>Înregistrează și mesajele de depanare pentru dezvoltatori (multe linii; utile când se investighează o problemă). Le afișați cu filtrul de nivel „Toate”.</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiere</translation>
    </message>
    <message>
        <source>Copy the selected lines, or all shown lines</source>
        <translation>Copiază liniile selectate sau toate liniile afișate</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Golire</translation>
    </message>
    <message>
        <source>Clear the window (the log file is kept)</source>
        <translation>Golește fereastra (fișierul jurnal se păstrează)</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Deschidere dosar</translation>
    </message>
    <message>
        <source>Open the folder with the session log files</source>
        <translation>Deschide dosarul cu fișierele jurnal ale sesiunilor</translation>
    </message>
    <message>
        <source>Report an Issue…</source>
        <translation>Raportare problemă…</translation>
    </message>
</context>
<context>
    <name>korvane::update::UpdateAvailableDialog</name>
    <message>
        <source>Update Available</source>
        <translation>Actualizare disponibilă</translation>
    </message>
    <message>
        <source>Installed version: &lt;b&gt;%1&lt;/b&gt;&lt;br&gt;New version: &lt;b&gt;%2&lt;/b&gt;</source>
        <translation>Versiune instalată: &lt;b&gt;%1&lt;/b&gt;&lt;br&gt;Versiune nouă: &lt;b&gt;%2&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Update Now</source>
        <translation>Actualizează acum</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Mai târziu</translation>
    </message>
    <message>
        <source>What&apos;s new:</source>
        <translation>Noutăți:</translation>
    </message>
</context>
<context>
    <name>korvane::update::UpdateDownloader</name>
    <message>
        <source>The update address is not a secure (HTTPS) address: %1</source>
        <translation>Adresa actualizării nu este o adresă sigură (HTTPS): %1</translation>
    </message>
    <message>
        <source>Could not create a temporary file for the download: %1</source>
        <translation>Nu s-a putut crea un fișier temporar pentru descărcare: %1</translation>
    </message>
    <message>
        <source>Could not save the download: %1</source>
        <translation>Descărcarea nu a putut fi salvată: %1</translation>
    </message>
    <message>
        <source>The download stalled (no data for %1 seconds)</source>
        <translation>Descărcarea s-a blocat (nicio dată timp de %1 secunde)</translation>
    </message>
    <message>
        <source>The download was incomplete (%1 of %2 bytes)</source>
        <translation>Descărcarea a fost incompletă (%1 din %2 octeți)</translation>
    </message>
    <message>
        <source>The downloaded installer does not match the published release, so it was deleted and not run. Try again later, or download it from the website.</source>
        <translation>Programul de instalare descărcat nu corespunde versiunii publicate, așa că a fost șters și nu a fost pornit. Încercați din nou mai târziu sau descărcați-l de pe site.</translation>
    </message>
</context>
<context>
    <name>korvane::versiongate::VersionExpiredDialog</name>
    <message>
        <source>Update required</source>
        <translation>Actualizare necesară</translation>
    </message>
    <message>
        <source>Your version of Korvane is no longer supported.</source>
        <translation>Versiunea dumneavoastră de Korvane nu mai este acceptată.</translation>
    </message>
    <message>
        <source>Download update</source>
        <translation>Descarcă actualizarea</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Ieșire</translation>
    </message>
</context>
</TS>
