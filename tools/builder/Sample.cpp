/*
 * Turns project.json and the level files of a media directory into one in-memory SampleGame, and
 * stops at a fault with an error that names file and line. LoadSampleGame runs the whole load: it
 * gathers the ids of templates, levels and music in one name table, then reads the templates,
 * links the levels of a world, and builds each level. A level joins a JSON file with a character
 * grid whose symbols become terrain or placed copies of templates. That order matters, because
 * "@name" values are looked up in the table and placed objects start from templates that are
 * already read.
 */
#include "builder/Sample.h"

#include "builder/Art.h"
#include "builder/JsonSource.h"
#include "builder/SourceError.h"
#include "builder/Synth.h"

#include "game/objects/ObjectData.h"

#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

namespace Builder {

namespace {


// The keys are the spellings that "type" accepts. ReadTemplate lists them again by hand in its
// error text, so a new kind has to be added in both places.
std::map<std::string, std::uint64_t> const ObjectTypes = {
    {"actor", App::ObjectType::Actor},   {"none", App::ObjectType::None},
    {"text", App::ObjectType::TextObject}, {"camera", App::ObjectType::Camera},
    {"particles", App::ObjectType::ParticleEffect}, {"box", App::ObjectType::Box},
    {"matrix", App::ObjectType::ActletMatrix},
};

// An object's "layer" is looked up here. LoadLevel creates a layer for each of these ids, and the
// error text in ReadLevelObjects repeats the names, so the three lists have to change together.
std::map<std::string, std::uint64_t> const LayerNames = {
    {"sky", LayerId::Sky}, {"hills", LayerId::Hills}, {"main", LayerId::Main}, {"secret", LayerId::Secret},
    {"hud", LayerId::Hud}, {"results", LayerId::Results}, {"pause", LayerId::Pause},
    {"start", LayerId::Start}};

// Names that "@name" property values may refer to: templates and levels.
using IdTable = std::map<std::string, std::uint64_t>;

// Reads the properties under `key` and replaces each "@name" value by the decimal text of its id:
// with hero = 12 in `ids`, "@hero" becomes "12". The caller chooses the table, and so decides
// whether the names of a level's own objects can be used.
std::map<std::string, std::string> ResolveProperties(JsonObject const& owner, std::string const& key,
                                                     IdTable const& ids)
{
    std::map<std::string, std::string> properties = owner.GetProperties(key);
    for (auto& [name, value] : properties) {
        // A lone "@" has no name after it and stays as plain text. Any longer value that starts
        // with "@" is taken as a reference and has no literal form.
        if (value.size() > 1 && value[0] == '@') {
            auto const found = ids.find(value.substr(1));
            if (found == ids.end()) {
                // The fault is raised on the nested object, so that it points at the property
                // itself and not at the whole property list.
                owner.GetObject(key).Fail(name, "\"" + value + "\" names no template or level");
            }
            value = std::to_string(found->second);
        }
    }
    return properties;
}

std::vector<AssetWriter::BehaviourRecord> ReadBehaviours(JsonObject const& owner, IdTable const& ids)
{
    std::vector<AssetWriter::BehaviourRecord> behaviours;
    Json const& list = owner.GetArray("behaviours");
    for (std::size_t i = 0; i < list.size(); ++i) {
        JsonObject const entry(owner.Source(), owner.Pointer("behaviours") / i);
        entry.AllowOnly({"class", "properties"});
        AssetWriter::BehaviourRecord behaviour;
        // Ids count from 1 in the order of the list, so moving an entry changes the ids of the
        // behaviours around it.
        behaviour.id = i + 1;
        behaviour.className = entry.GetString("class");
        if (behaviour.className.empty()) {
            entry.Fail("class", "\"class\" must name a behaviour class");
        }
        behaviour.properties = ResolveProperties(entry, "properties", ids);
        behaviours.push_back(std::move(behaviour));
    }
    return behaviours;
}

// Returns a pair whose members both lie within the source limit. The callers count on that:
// ReadLevelObjects casts cell coordinates to int without a range check of its own.
std::array<double, 2> ReadPair(JsonObject const& owner, std::string const& key)
{
    Json const& value = owner.Get(key);
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
        owner.Fail(key, "\"" + key + "\" must be a pair of numbers [x, y]");
    }
    for (Json const& number : value) {
        // Written as a negated <= because a NaN compares false with everything and is refused this
        // way too.
        if (!(std::fabs(number.get<double>()) <= MaxSourceNumber)) {
            owner.Fail(key, "\"" + key + "\" must be a pair of numbers between -1000000 and 1000000");
        }
    }
    return {value[0].get<double>(), value[1].get<double>()};
}

// Turns a centre and a size into the edges left, lower, right, upper. Centre (100, 50) with size
// 40 x 20 gives 80, 40, 120, 60. The sums are done in double and narrowed to float at the end.
void SetBounds(AssetWriter::ObjectRecord& record, double cx, double cy, double w, double h)
{
    record.bounds[0] = static_cast<float>(cx - w / 2);
    record.bounds[1] = static_cast<float>(cy - h / 2);
    record.bounds[2] = static_cast<float>(cx + w / 2);
    record.bounds[3] = static_cast<float>(cy + h / 2);
}

// Overwrites a field just when its key is present. A template therefore keeps the record's
// defaults, and a placed object, whose record starts as a copy, keeps the values of its template.
void ReadObjectFlags(JsonObject const& object, AssetWriter::ObjectRecord& record)
{
    if (object.Has("z")) {
        // The cast drops the fraction, so 2.7 becomes 2 and -2.7 becomes -2.
        record.zIndex = static_cast<std::int32_t>(object.GetNumber("z"));
    }
    if (object.Has("angle")) {
        record.angle = static_cast<float>(object.GetNumber("angle"));
    }
    if (object.Has("visible")) {
        if (!object.Get("visible").is_boolean()) {
            object.Fail("visible", "\"visible\" must be true or false");
        }
        record.visible = object.Get("visible").get<bool>() ? 1 : 0;
    }
    if (object.Has("paused")) {
        if (!object.Get("paused").is_boolean()) {
            object.Fail("paused", "\"paused\" must be true or false");
        }
        record.startPaused = object.Get("paused").get<bool>() ? 1 : 0;
    }
}

// A matrix draws all its cells in one batch of cells of a positive size.
void CheckMatrix(JsonObject const& object, AssetWriter::ObjectRecord const& record)
{
    if (record.type != App::ObjectType::ActletMatrix) {
        return;
    }
    // A property that is not set counts as 32. Text that is no number reads as 0 through strtod,
    // which the check for a positive size then refuses.
    auto const cellSize = [&](char const* key) {
        auto const found = record.properties.find(key);
        return found == record.properties.end() ? 32.0 : std::strtod(found->second.c_str(), nullptr);
    };
    double const w = cellSize("actletWidth"), h = cellSize("actletHeight");
    if (!(w > 0.0) || !(h > 0.0)) {
        object.Fail("a matrix needs a positive \"actletWidth\" and \"actletHeight\"");
    }
    // The number of cells is the rounded quotient, but at least one: a width of 100 with cells of
    // 32 gives 3.125 and so 3 columns, and a width of 10 gives 0.3 and still 1 column.
    double const columns = std::max(1.0, std::round((record.bounds[2] - record.bounds[0]) / w));
    double const rows = std::max(1.0, std::round((record.bounds[3] - record.bounds[1]) / h));
    if (columns * rows > ZRenderer::Renderer::MaxQuadsPerDraw) {
        object.Fail("a matrix may have at most " + std::to_string(ZRenderer::Renderer::MaxQuadsPerDraw) + " cells");
    }
}

// Reads one entry of "templates" in full. The name table has to be complete by now, because the
// properties of the template and of its behaviours may name other templates, levels or music.
TemplateSource ReadTemplate(JsonObject const& object, std::string const& name, IdTable const& ids)
{
    object.AllowOnly({"id", "type", "art", "size", "z", "angle", "visible", "paused", "properties", "behaviours"});
    TemplateSource t;
    t.name = name;
    t.record.id = object.GetId("id");
    // The id doubles as the class id. A placed copy gets an id of its own but keeps this class id,
    // which is how AnimationSets and the search for the hero in LoadLevel still recognise the
    // template.
    t.record.classId = t.record.id;
    std::string const type = object.GetString("type", "actor");
    if (!ObjectTypes.contains(type)) {
        object.Fail("type", "unknown object type \"" + type + "\" (actor, camera, box, particles, text, matrix, none)");
    }
    t.record.type = ObjectTypes.at(type);
    t.art = object.GetString("art", "");
    if (!t.art.empty() && !HasArt(t.art)) {
        object.Fail("art", "no art is drawn under the name \"" + t.art + "\"");
    }
    // These kinds load the animation set of their class id when they start.
    bool const drawn = t.record.type == App::ObjectType::Actor || t.record.type == App::ObjectType::ActletMatrix ||
                       t.record.type == App::ObjectType::ParticleEffect;
    if (drawn && t.art.empty()) {
        object.Fail("an object of type \"" + type + "\" needs \"art\" (\"blank\" draws nothing)");
    }
    if (object.Has("size")) {
        auto const size = ReadPair(object, "size");
        if (size[0] <= 0 || size[1] <= 0) {
            object.Fail("size", "\"size\" must be positive");
        }
        t.size[0] = static_cast<float>(size[0]);
        t.size[1] = static_cast<float>(size[1]);
    }
    ReadObjectFlags(object, t.record);
    t.record.properties = ResolveProperties(object, "properties", ids);
    t.record.behaviours = ReadBehaviours(object, ids);
    // A template has no place in a level, so its bounds lie around the origin. Placement works
    // them out again from t.size, not from these bounds.
    SetBounds(t.record, 0, 0, t.size[0], t.size[1]);
    // Has to come after the properties and the bounds are set, since the number of cells is worked
    // out from both.
    CheckMatrix(object, t.record);
    return t;
}

// Reads one voice of a sample or a movie. Keys that are left out keep the defaults of Voice, and
// the limits are checked once at the end, on the merged values.
Voice ReadVoice(JsonObject const& object)
{
    object.AllowOnly({"wave", "from", "to", "start", "length", "attack", "release", "volume"});
    Voice v;
    v.wave = object.GetString("wave", v.wave);
    static std::set<std::string> const waves = {"sine", "square", "triangle", "saw", "noise"};
    if (!waves.contains(v.wave)) {
        object.Fail("wave", "unknown wave \"" + v.wave + "\" (sine, square, triangle, saw, noise)");
    }
    v.from = object.GetNumber("from", v.from);
    // Falls back to the start pitch just read and not to a fixed default, so a voice that gives
    // "from" 440 and no "to" stays at 440 for its whole length.
    v.to = object.GetNumber("to", v.from);
    v.start = object.GetNumber("start", v.start);
    v.length = object.GetNumber("length", v.length);
    v.attack = object.GetNumber("attack", v.attack);
    v.release = object.GetNumber("release", v.release);
    v.volume = object.GetNumber("volume", v.volume);
    if (v.length <= 0 || v.length > 10 || v.start < 0 || v.from <= 0 || v.to <= 0 || v.volume < 0 || v.volume > 1 ||
        v.attack < 0 || v.release < 0) {
        object.Fail("a voice needs 0 < length <= 10 s, start >= 0, pitches above 0 and a volume from 0 to 1");
    }
    return v;
}

// Accepts a single path component: "jump.wav" passes, while "sfx/jump.wav", "..", "." and an empty
// name do not. Both kinds of slash are refused whatever the platform. The callers use it for names
// that become part of a file path or are kept as a file name.
bool SafeFileName(std::string const& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}

// Returns `fallback` when the key is absent. A colour that is present has to be complete, since
// single channels are not filled in from the fallback.
std::array<std::uint8_t, 3> ReadRgb(JsonObject const& object, std::string const& key,
                                    std::array<std::uint8_t, 3> const& fallback)
{
    if (!object.Has(key)) {
        return fallback;
    }
    Json const& rgb = object.Get(key);
    std::array<std::uint8_t, 3> colour{};
    if (!rgb.is_array() || rgb.size() != 3) {
        object.Fail(key, "a colour is [red, green, blue], each 0 to 255");
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // The number has to be written as an integer: the JSON library holds 12.0 as a
        // floating-point value, so it is refused here.
        if (!rgb[i].is_number_integer() || rgb[i].get<int>() < 0 || rgb[i].get<int>() > 255) {
            object.Fail(key, "a colour is [red, green, blue], each 0 to 255");
        }
        colour[i] = static_cast<std::uint8_t>(rgb[i].get<int>());
    }
    return colour;
}

// Reads one entry of "movies". The key gives both the name and the file name, so there is no
// "file" member as there is for a sample.
MovieSource ReadMovie(JsonObject const& object, std::string const& name)
{
    object.AllowOnly({"seconds", "size", "fps", "skyBottom", "skyTop", "bounces", "voices"});
    MovieSource movie;
    movie.name = name;
    movie.file = name + ".mp4";
    if (!SafeFileName(movie.file)) {
        object.Fail("a movie name must be a plain file name");
    }
    movie.seconds = object.GetNumber("seconds", movie.seconds);
    // The range is tested in its positive form and then negated, so that a NaN fails it as well.
    if (!(movie.seconds >= 0.25 && movie.seconds <= 10.0)) {
        object.Fail("seconds", "a movie lasts from 0.25 to 10 seconds");
    }
    // The fraction is dropped before the range is checked, so 60.9 passes as 60 and 4.9 is refused
    // as 4.
    movie.fps = static_cast<int>(object.GetNumber("fps", movie.fps));
    if (movie.fps < 5 || movie.fps > 60) {
        object.Fail("fps", "\"fps\" must lie between 5 and 60");
    }
    if (object.Has("size")) {
        Json const& size = object.Get("size");
        if (!size.is_array() || size.size() != 2 || !size[0].is_number_integer() || !size[1].is_number_integer()) {
            object.Fail("size", "\"size\" is [width, height] in pixels");
        }
        movie.width = size[0].get<int>();
        movie.height = size[1].get<int>();
        if (movie.width < 16 || movie.height < 16 || movie.width > 640 || movie.height > 480 || movie.width % 2 != 0 ||
            movie.height % 2 != 0) {
            object.Fail("size", "a movie is 16 x 16 to 640 x 480 pixels, each side even");
        }
    }
    movie.skyBottom = ReadRgb(object, "skyBottom", movie.skyBottom);
    movie.skyTop = ReadRgb(object, "skyTop", movie.skyTop);
    movie.bounces = static_cast<int>(object.GetNumber("bounces", movie.bounces));
    if (movie.bounces < 0 || movie.bounces > 20) {
        object.Fail("bounces", "\"bounces\" must lie between 0 and 20");
    }
    // An empty list is accepted here, whereas a sample must have at least one voice.
    Json const& voices = object.GetArray("voices");
    for (std::size_t i = 0; i < voices.size(); ++i) {
        movie.voices.push_back(ReadVoice(JsonObject(object.Source(), object.Pointer("voices") / i)));
    }
    return movie;
}

// What project.json says about a level before the level's own files are opened. The name is also
// the base name of those files.
struct LevelEntry {
    std::string name;
    std::uint64_t id;
    // Empty while the names are gathered. LoadSampleGame then adds the project's properties for
    // the level and the values that come from its world, and LoadLevel lays those of the level
    // file over them.
    std::map<std::string, std::string> properties;
};

// The named lists of objects that levels share ("groups" of project.json):
// a level's "objects" entry {"group": NAME} stands for the group's objects.
struct ObjectGroups {
    // Not owned: the project source has to outlive the groups. The pointers in `lists` are valid
    // in this source and not in a level's file.
    JsonSource const* source = nullptr;
    std::map<std::string, Json::json_pointer> lists;
};

// One object entry of a level once its groups are expanded: where it is
// written and, for an object from a group, which includes brought it in, so
// that a fault in a shared object also names the level it was placed in.
struct ObjectEntry {
    // Not owned. It is the level's source for an object written in the level itself and the
    // project's source for one that comes from a group, so a pointer must be read with the source
    // beside it.
    JsonSource const* source;
    Json::json_pointer pointer;
    // Empty for an object written in the level itself. For nested groups it names the innermost
    // include first and the one in the level last.
    std::string includedBy;
};

// Gives a place as "file:line" for use inside a message, where the error's own file and line
// already point somewhere else.
std::string PlaceText(JsonSource const& source, Json::json_pointer const& pointer)
{
    return source.GetFile() + ":" + std::to_string(source.LineOf(pointer));
}

// Appends the object entries of the list at `list` to `out`, each group
// include replaced by the group's entries. `chain` holds the groups being
// expanded, so that a group that includes itself is found.
void ExpandObjects(JsonSource const& source, Json::json_pointer const& list, ObjectGroups const& groups,
                   std::vector<std::string>& chain, std::string const& includedBy, std::vector<ObjectEntry>& out)
{
    // The lookup throws when the list does not exist, so callers pass lists they have already
    // found: the level's "objects" after a check, or a group recorded by ReadGroups.
    Json const& items = source.Root().at(list);
    if (!items.is_array()) {
        source.Fail(list, "a list of objects must be an array");
    }
    std::string const suffix = includedBy.empty() ? "" : " (" + includedBy + ")";
    for (std::size_t i = 0; i < items.size(); ++i) {
        Json::json_pointer const pointer = list / i;
        if (!items[i].is_object()) {
            source.Fail(pointer, "an entry of a list of objects is {\"template\": ...} or {\"group\": ...}" + suffix);
        }
        // Entries that are no include are passed on with just their shape checked. Their members
        // are checked when ReadLevelObjects reads them.
        if (!items[i].contains("group")) {
            out.push_back(ObjectEntry{&source, pointer, includedBy});
            continue;
        }
        JsonObject const include(source, pointer);
        include.AllowOnly({"group"});
        std::string const name = include.GetString("group");
        auto const found = groups.lists.find(name);
        if (found == groups.lists.end()) {
            include.Fail("group", "unknown group \"" + name + "\"" + suffix);
        }
        // The chain holds the groups that are open around this entry. If "a" includes "b" and "b"
        // includes "a", the chain is a, b when "a" turns up again, and the message reads "a" > "b"
        // > "a". Without this test the recursion would not end.
        if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
            std::string path;
            for (std::string const& outer : chain) {
                path += "\"" + outer + "\" > ";
            }
            include.Fail("group", "the group \"" + name + "\" includes itself: " + path + "\"" + name + "\"");
        }
        std::string inner = "in the group \"" + name + "\" included at " + PlaceText(source, pointer);
        if (!includedBy.empty()) {
            inner += ", " + includedBy;
        }
        chain.push_back(name);
        // From here on the pointers belong to the project source, even when the include itself
        // stands in a level's file.
        ExpandObjects(*groups.source, found->second, groups, chain, inner, out);
        // Closing the group again lets a list include the same group twice side by side, since
        // nesting a group in itself is the fault and repeating it is not.
        chain.pop_back();
    }
}

// Reads the "groups" member of the project and checks each group's shape
// and includes once, used or not.
ObjectGroups ReadGroups(JsonObject const& root)
{
    ObjectGroups groups;
    groups.source = &root.Source();
    if (!root.Has("groups")) {
        return groups;
    }
    JsonObject const object = root.GetObject("groups");
    for (auto const& [name, value] : object.Value().items()) {
        if (name.empty()) {
            object.Fail(name, "a group needs a name");
        }
        if (!value.is_array()) {
            object.Fail(name, "the group \"" + name + "\" must be an array of objects");
        }
        // All lists are recorded before one is expanded, because a group may include another that
        // comes later in the order.
        groups.lists[name] = object.Pointer(name);
    }
    for (auto const& [name, pointer] : groups.lists) {
        // Starting with the group's own name catches a group that includes itself directly at the
        // first step.
        std::vector<std::string> chain{name};
        // The expanded entries are thrown away, as this pass is run for the faults it raises.
        std::vector<ObjectEntry> ignored;
        ExpandObjects(root.Source(), pointer, groups, chain, "", ignored);
    }
    return groups;
}

// Runs `read` on one object entry; a fault in an object from a group also
// names where the level included it.
template <typename Read>
void ReadEntry(ObjectEntry const& entry, Read&& read)
{
    if (entry.includedBy.empty()) {
        read(JsonObject(*entry.source, entry.pointer));
        return;
    }
    try {
        read(JsonObject(*entry.source, entry.pointer));
    } catch (SourceError const& error) {
        // The file and line stay those of the shared object, where the mistake is written, and the
        // place of the include goes into the text.
        throw SourceError(error.GetFile(), error.GetLine(), error.GetMessage() + " (" + entry.includedBy + ")");
    }
}

// Fills level.objects, first from the markers of the grid and then from the "objects" list. Ids
// are handed out in that order, so adding a marker renumbers the objects after it. The list is
// walked twice: once to give names their ids, once to read the objects, which may refer to those
// names.
void ReadLevelObjects(JsonSource const& source, LevelSource& level, Grid const& grid,
                      std::map<char, std::string> const& legend, std::map<std::string, TemplateSource> const& templates,
                      IdTable const& ids, ObjectGroups const& groups, std::string const& gridPath)
{
    std::uint64_t nextId = FirstObjectIdOf(level.id);
    // Copies the template's whole record, with its properties and behaviours, and gives it the
    // next id. Each call uses up an id, so it must run exactly once for an object, or the ids
    // promised to names no longer fit.
    auto const place = [&](TemplateSource const& t, double cx, double cy) {
        PlacedObject placed;
        placed.record = t.record;
        placed.record.id = nextId++;
        placed.layerId = LayerId::Main;
        SetBounds(placed.record, cx, cy, t.size[0], t.size[1]);
        return placed;
    };
    // Gives the centre of a whole cell. Dividing by 2.0 keeps the half that integer division would
    // lose for an odd cell size.
    auto const cellCentre = [&](int column, int row) {
        return std::array<double, 2>{grid.CellX(column) + Grid::CellSize / 2.0, grid.CellY(row) + Grid::CellSize / 2.0};
    };
    for (Grid::Marker const& marker : grid.Markers()) {
        std::string const& name = legend.at(marker.symbol);
        auto const found = templates.find(name);
        if (found == templates.end()) {
            throw SourceError(gridPath, marker.line, "legend symbol '" + std::string(1, marker.symbol) +
                                                         "' names the unknown template \"" + name + "\"");
        }
        auto const [cx, cy] = cellCentre(marker.column, marker.row);
        level.objects.push_back(place(found->second, cx, cy));
    }
    std::vector<ObjectEntry> entries;
    if (source.Root().contains("objects")) {
        std::vector<std::string> chain;
        ExpandObjects(source, Json::json_pointer("/objects"), groups, chain, "", entries);
    }
    // Named objects may be referred to as "@name" by the level's other
    // objects; names given in a group belong to each level that includes it.
    IdTable local = ids;
    // Names are entered before the properties are resolved, so an object can refer to one that
    // comes later in the list.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ReadEntry(entries[i], [&](JsonObject const& object) {
            if (object.Has("name")) {
                std::string const name = object.GetString("name");
                // Foretells the id that `place` will give to entry i. If three markers used 1000
                // to 1002, nextId is 1003 and the entry at index 2 gets 1005. The emplace fails
                // when the name already belongs to a template, level, music track or earlier
                // object, which also happens when a group with a named object is included twice in
                // one level.
                if (!local.emplace(name, nextId + i).second) {
                    object.Fail("name", "the name \"" + name + "\" is taken");
                }
            }
        });
    }
    // Reads one entry on top of a copy of its template. Properties are merged key by key, a
    // "behaviours" list replaces the template's list, and "behaviourProperties" changes whichever
    // list is in force after that, so these steps have to stay in this order.
    auto const readObject = [&](JsonObject const& object) {
        object.AllowOnly({"template", "name", "cell", "at", "size", "layer", "z", "angle", "visible", "paused",
                          "properties", "behaviours", "behaviourProperties"});
        std::string const name = object.GetString("template");
        auto const found = templates.find(name);
        if (found == templates.end()) {
            object.Fail("template", "unknown template \"" + name + "\"");
        }
        std::array<double, 2> centre{};
        // The two answers are equal when both keys are given and when neither is, and both cases
        // are faults.
        if (object.Has("cell") == object.Has("at")) {
            object.Fail("an object is placed by exactly one of \"cell\" [column, row] or \"at\" [x, y]");
        }
        if (object.Has("cell")) {
            auto const cell = ReadPair(object, "cell");
            centre = cellCentre(static_cast<int>(cell[0]), static_cast<int>(cell[1]));
            // Half cells centre an object on a cell corner.
            centre[0] += (cell[0] - std::floor(cell[0])) * Grid::CellSize;
            // Subtracted because rows count downwards while y grows upwards: row 2.5 lies half a
            // cell below the centre of row 2, on its border with row 3.
            centre[1] -= (cell[1] - std::floor(cell[1])) * Grid::CellSize;
        } else {
            centre = ReadPair(object, "at");
        }
        PlacedObject placed = place(found->second, centre[0], centre[1]);
        if (object.Has("size")) {
            auto const size = ReadPair(object, "size");
            if (size[0] <= 0 || size[1] <= 0) {
                object.Fail("size", "\"size\" must be positive");
            }
            // The new size replaces the template's around the same centre, so the object does not
            // shift.
            SetBounds(placed.record, centre[0], centre[1], size[0], size[1]);
        }
        if (object.Has("layer")) {
            std::string const layer = object.GetString("layer");
            if (!LayerNames.contains(layer)) {
                object.Fail("layer",
                            "unknown layer \"" + layer + "\" (sky, hills, main, secret, hud, results, pause, start)");
            }
            placed.layerId = LayerNames.at(layer);
        }
        ReadObjectFlags(object, placed.record);
        for (auto const& [key, value] : ResolveProperties(object, "properties", local)) {
            placed.record.properties[key] = value;
        }
        // Tests for the key and not for its contents, so an empty list takes away the behaviours
        // that came with the template.
        if (object.Has("behaviours")) {
            placed.record.behaviours = ReadBehaviours(object, local);
        }
        if (object.Has("behaviourProperties")) {
            JsonObject const tweaks = object.GetObject("behaviourProperties");
            for (auto const& item : tweaks.Value().items()) {
                std::string const className = item.key();
                auto& behaviours = placed.record.behaviours;
                // Finds the first behaviour of that class. If the object has the class twice, the
                // second one keeps its properties.
                auto const match = std::find_if(behaviours.begin(), behaviours.end(),
                                                [&](auto const& b) { return b.className == className; });
                if (match == behaviours.end()) {
                    tweaks.Fail(className, "the object has no behaviour \"" + className + "\"");
                }
                for (auto const& [key, text] : ResolveProperties(tweaks, className, local)) {
                    match->properties[key] = text;
                }
            }
        }
        // The template passed this check with its own values, but the size and the cell properties
        // may have changed since, and with them the number of cells.
        CheckMatrix(object, placed.record);
        level.objects.push_back(std::move(placed));
    };
    // Has to walk the entries in the same order as the naming pass above, since the ids given to
    // names depend on the position in this list.
    for (ObjectEntry const& entry : entries) {
        ReadEntry(entry, readObject);
    }
}

// Derives the level's size, its collision lines and its tile pictures from the grid. Lines and
// tiles are built apart from each other: outlines can span many cells, while a tile is added for
// each terrain cell.
void BuildTerrain(LevelSource& level, Grid const& grid)
{
    level.width = grid.Columns() * Grid::CellSize;
    level.height = grid.Rows() * Grid::CellSize;
    for (auto& outline : grid.SolidOutlines()) {
        level.geometry.push_back(Polyline{1, true, outline});
    }
    for (auto const& run : grid.OneWayRuns()) {
        level.geometry.push_back(Polyline{2, false, {{run[0], run[1]}, {run[2], run[3]}}});
    }
    for (int row = 0; row < grid.Rows(); ++row) {
        for (int column = 0; column < grid.Columns(); ++column) {
            char const c = grid.At(column, row);
            // Stays -1 for a cell that is no terrain, such as a legend symbol, and such a cell
            // adds no tile.
            int tile = -1;
            if (c == '#') {
                bool const top = !grid.IsSolid(column, row - 1);
                bool const left = !grid.IsSolid(column - 1, row);
                bool const right = !grid.IsSolid(column + 1, row);
                // A cell with solid ground above is dirt, even if a side is open. An uncovered
                // cell takes a corner picture when exactly one side is open: left open and right
                // solid gives GrassTopLeft. With both sides open, or neither, it takes the plain
                // GrassTop.
                tile = !top ? Tile::Dirt : (left && !right ? Tile::GrassTopLeft : (right && !left ? Tile::GrassTopRight : Tile::GrassTop));
            } else if (c == 'X') {
                tile = Tile::Stone;
            } else if (c == 'B') {
                tile = Tile::Brick;
            } else if (c == '=') {
                tile = Tile::Plank;
            } else if (c == '~') {
                tile = Tile::Water;
            }
            if (tile >= 0) {
                level.tiles.push_back(TileQuad{grid.CellX(column), grid.CellY(row), Grid::CellSize, tile});
            }
        }
    }
}

// Builds one level from levels/NAME.json and levels/NAME.txt. The legend has to be read before the
// grid, which is loaded with it, and the grid before the objects, whose cells are turned into
// positions by it.
LevelSource LoadLevel(std::string const& mediaDir, LevelEntry const& entry,
                      std::map<std::string, TemplateSource> const& templates, IdTable const& ids,
                      ObjectGroups const& groups)
{
    std::string const base = mediaDir + "/levels/" + entry.name;
    JsonSource const source = JsonSource::Load(base + ".json");
    JsonObject const root(source, Json::json_pointer());
    root.AllowOnly({"properties", "world", "background", "legend", "objects"});
    LevelSource level;
    level.id = entry.id;
    level.name = entry.name;
    level.file = entry.name + ".plevel";
    level.world = static_cast<int>(root.GetNumber("world", 1));
    level.background = root.GetString("background", "hills");
    if (level.background != "hills" && level.background != "sky" && level.background != "none") {
        root.Fail("background", "unknown background \"" + level.background + "\" (hills, sky, none)");
    }
    level.properties = entry.properties;
    // Values of the level file win over those gathered from the project, key by key. They are
    // resolved without the names of placed objects, which do not exist yet at this point.
    for (auto const& [key, value] : ResolveProperties(root, "properties", ids)) {
        level.properties[key] = value;
    }
    std::map<char, std::string> legend;
    if (root.Has("legend")) {
        JsonObject const legendObject = root.GetObject("legend");
        for (auto const& [symbol, value] : legendObject.Value().items()) {
            // Besides X and B, the test for a letter or digit keeps out #, = and ~, which
            // BuildTerrain draws as terrain. The cast is needed because isalnum is undefined for
            // negative char values, and a letter of several UTF-8 bytes fails the size test.
            if (symbol.size() != 1 || !std::isalnum(static_cast<unsigned char>(symbol[0])) || symbol == "X" ||
                symbol == "B") {
                legendObject.Fail(symbol, "a legend symbol is one letter or digit other than the terrain's X and B");
            }
            if (!value.is_string() || !templates.contains(value.get<std::string>())) {
                legendObject.Fail(symbol, "legend symbol '" + symbol + "' names no template: " + value.dump());
            }
            legend[symbol[0]] = value.get<std::string>();
        }
    }
    Grid const grid = Grid::Load(base + ".txt", legend);
    BuildTerrain(level, grid);
    // Nothing is clipped to the level's rectangle: the backdrop fills the
    // screen where the camera looks past the level's edges.
    level.layers = {LayerSource{LayerId::Sky, "sky", {0.0f, 0.0f}, false},
                    LayerSource{LayerId::Hills, "hills", {HillsParallax, HillsParallax}, false},
                    LayerSource{LayerId::Main, "main", {1.0f, 1.0f}, false},
                    LayerSource{LayerId::Secret, "secret", {1.0f, 1.0f}, false},
                    LayerSource{LayerId::Hud, "hud", {0.0f, 0.0f}, false},
                    LayerSource{LayerId::Results, "results", {0.0f, 0.0f}, false},
                    LayerSource{LayerId::Pause, "pause", {0.0f, 0.0f}, false},
                    LayerSource{LayerId::Start, "start", {0.0f, 0.0f}, false}};
    // The path of the grid is passed along so that a fault in a marker can name the text file and
    // not the JSON file.
    ReadLevelObjects(source, level, grid, legend, templates, ids, groups, base + ".txt");
    // The hills stand where the camera sees them above the ground the hero
    // starts on.
    float startY = static_cast<float>(level.height) / 3.0f;
    // Looks for the hero by class id, as placed copies have ids of their own. The lower edge of
    // its bounds is taken, and the last hero counts if there are several. Without one, startY
    // stays at a third of the level's height.
    for (PlacedObject const& object : level.objects) {
        if (templates.contains("hero") && object.record.classId == templates.at("hero").record.classId) {
            startY = object.record.bounds[1];
        }
    }
    // The height is scaled by the same factor the hills layer is given as its parallax. With the
    // hero's lower edge at 300, the result is HillsParallax * 300 + 200.
    level.hillsTop = HillsParallax * startY + 200.0f;
    return level;
}

// The level-complete screen compares the coins taken with the level's
// coins: every cell of a coin group counts one.
void CountCoins(LevelSource& level)
{
    // Wide: a coin group that is no matrix has no cap on its cells.
    std::int64_t coins = 0;
    for (auto const& object : level.objects) {
        for (auto const& b : object.record.behaviours) {
            if (b.className != "CoinGroupBehaviour") {
                continue;
            }
            // Uses the same default of 32 as CheckMatrix. Sizes below 1, and text that reads as 0,
            // are raised to 1, because an object that is no matrix has not been through that check
            // and would otherwise cause a division by zero.
            auto const cellSize = [&](char const* key) {
                auto const found = object.record.properties.find(key);
                return found == object.record.properties.end() ? 32.0 : std::max(1.0, std::strtod(found->second.c_str(), nullptr));
            };
            double const w = object.record.bounds[2] - object.record.bounds[0];
            double const h = object.record.bounds[3] - object.record.bounds[1];
            // An object of 96 x 32 with the default cells counts 3 * 1 = 3 coins, and one smaller
            // than a cell still counts 1. The rounding matches CheckMatrix.
            coins += static_cast<std::int64_t>(std::max(1.0, std::round(w / cellSize("actletWidth"))) *
                                      std::max(1.0, std::round(h / cellSize("actletHeight"))));
        }
    }
    // Leaves a number alone that the project or the level file has set, so a level can state its
    // own total.
    level.properties.try_emplace("toboMaxCoins", std::to_string(coins));
}

} // namespace

// Maps class ids to art names and leaves out templates without art. No entry can overwrite
// another, because LoadSampleGame refuses two templates with the same id.
std::map<std::uint64_t, std::string> SampleGame::AnimationSets() const
{
    std::map<std::uint64_t, std::string> sets;
    for (auto const& [name, t] : templates) {
        if (!t.art.empty()) {
            sets[t.record.classId] = t.art;
        }
    }
    return sets;
}

// Returns each class name once, in sorted order, through the set.
std::vector<std::string> SampleGame::BehaviourNames() const
{
    std::set<std::string> names;
    for (auto const& [name, t] : templates) {
        for (auto const& b : t.record.behaviours) {
            names.insert(b.className);
        }
    }
    // The templates alone are not enough, since a placed object can bring a behaviours list of its
    // own. Those of unused templates are still included.
    for (auto const& level : levels) {
        for (auto const& object : level.objects) {
            for (auto const& b : object.record.behaviours) {
                names.insert(b.className);
            }
        }
    }
    return {names.begin(), names.end()};
}

// Expects project.json in `mediaDir`, and under levels/ a .json and a .txt file for each level it
// lists. The first fault ends the load by an exception, so a caller does not get a half-filled
// game.
SampleGame LoadSampleGame(std::string const& mediaDir)
{
    JsonSource const source = JsonSource::Load(mediaDir + "/project.json");
    JsonObject const root(source, Json::json_pointer());
    root.AllowOnly({"properties", "templates", "groups", "levels", "worlds", "samples", "music", "movies"});

    // First every name an "@name" value may use.
    IdTable ids;
    // Templates and levels are checked for repeated ids in separate sets, so a template and a
    // level may share a number. Their names share one table and may not be equal.
    std::set<std::uint64_t> templateIds;
    JsonObject const templatesObject = root.GetObject("templates");
    for (auto const& [name, value] : templatesObject.Value().items()) {
        // Just the id is read here. The rest of a template has to wait, because its properties may
        // name a level or a music track that is not in the table yet.
        std::uint64_t const id = JsonObject(source, templatesObject.Pointer(name)).GetId("id");
        if (!templateIds.insert(id).second) {
            templatesObject.Fail(name, "template id " + std::to_string(id) + " is used twice");
        }
        ids[name] = id;
    }
    std::vector<LevelEntry> entries;
    std::set<std::uint64_t> levelIds;
    std::map<std::uint64_t, std::string> objectBlocks;
    JsonObject const levelsObject = root.GetObject("levels");
    for (auto const& [name, value] : levelsObject.Value().items()) {
        JsonObject const level(source, levelsObject.Pointer(name));
        level.AllowOnly({"id", "properties"});
        if (!SafeFileName(name)) {
            levelsObject.Fail(name, "a level name must be a plain file name");
        }
        if (ids.contains(name)) {
            levelsObject.Fail(name, "\"" + name + "\" names both a template and a level");
        }
        std::uint64_t const id = level.GetId("id");
        if (!levelIds.insert(id).second) {
            level.Fail("id", "level id " + std::to_string(id) + " is used twice");
        }
        // Placed objects are numbered from a start derived from the level's id, in one of
        // ObjectIdBlocks blocks. Levels whose ids leave the same remainder would share a block:
        // with 100 blocks, ids 5 and 105 would collide although they differ.
        auto const [block, fresh] = objectBlocks.emplace(id % ObjectIdBlocks, name);
        if (!fresh) {
            level.Fail("id", "level id " + std::to_string(id) + " numbers its objects in the block of level \"" +
                                 block->second + "\" (ids equal modulo " + std::to_string(ObjectIdBlocks) + ")");
        }
        ids[name] = id;
        entries.push_back(LevelEntry{name, id, {}});
    }

    if (root.Has("music")) {
        JsonObject const music = root.GetObject("music");
        for (auto const& [name, value] : music.Value().items()) {
            // Tested first because the assignment below would silently replace the id of a
            // template or level of that name.
            if (ids.contains(name)) {
                music.Fail(name, "\"" + name + "\" names a template or level too");
            }
            ids[name] = JsonObject(source, music.Pointer(name)).GetId("id");
        }
    }

    SampleGame game;
    game.properties = ResolveProperties(root, "properties", ids);
    for (auto const& [name, value] : templatesObject.Value().items()) {
        game.templates[name] = ReadTemplate(JsonObject(source, templatesObject.Pointer(name)), name, ids);
    }
    for (LevelEntry& entry : entries) {
        entry.properties = ResolveProperties(JsonObject(source, levelsObject.Pointer(entry.name)), "properties", ids);
        // Applies when the project gives the level no "name" of its own. The level file can still
        // replace it in LoadLevel.
        entry.properties.try_emplace("name", entry.name);
    }

    // Worlds number their levels and chain each to the next.
    Json const& worlds = root.GetArray("worlds");
    for (std::size_t w = 0; w < worlds.size(); ++w) {
        JsonObject const world(source, Json::json_pointer("/worlds") / w);
        world.AllowOnly({"number", "levels"});
        int const number = static_cast<int>(world.GetNumber("number"));
        Json const& names = world.GetArray("levels", true);
        // Every name is checked before any level is chained to the next one.
        std::vector<LevelEntry*> listed;
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto const entry = std::find_if(entries.begin(), entries.end(), [&](LevelEntry const& e) {
                // The type is tested before the conversion, so an entry that is no string ends in
                // the fault below with its line, and not in an exception of the JSON library.
                return names[i].is_string() && e.name == names[i].get<std::string>();
            });
            if (entry == entries.end()) {
                source.Fail(world.Pointer("levels") / i, "a world lists levels by the names under \"levels\"");
            }
            // Stores pointers into `entries`, so the vector must not grow while they are in use.
            listed.push_back(&*entry);
        }
        for (std::size_t i = 0; i < listed.size(); ++i) {
            // try_emplace keeps what is already there: properties written in the project win, and
            // a level listed in two worlds keeps the numbers of the first.
            listed[i]->properties.try_emplace("toboWorld", std::to_string(number));
            listed[i]->properties.try_emplace("toboLevel", std::to_string(i + 1));
            if (i + 1 < listed.size()) {
                // For levels with ids 10 and 20 in one world, the first gets "nextLevel" 20 and
                // the second gets none from this world, since it ends the chain.
                listed[i]->properties.try_emplace("nextLevel", std::to_string(listed[i + 1]->id));
            }
        }
    }
    if (game.properties.contains("startLevel") == false) {
        root.Fail("properties", "the project properties need \"startLevel\"");
    }

    // Read once for all levels. The result points into `source`, which lives until this function
    // returns.
    ObjectGroups const groups = ReadGroups(root);
    for (LevelEntry const& entry : entries) {
        game.levels.push_back(LoadLevel(mediaDir, entry, game.templates, ids, groups));
        // Runs after LoadLevel, because it needs the final bounds and properties of the placed
        // objects.
        CountCoins(game.levels.back());
    }

    if (root.Has("samples")) {
        JsonObject const samples = root.GetObject("samples");
        for (auto const& [name, value] : samples.Value().items()) {
            JsonObject const sample(source, samples.Pointer(name));
            sample.AllowOnly({"file", "voices"});
            SampleSource s;
            s.name = name;
            // A sample writes out its file name with the extension, whereas music and movies form
            // theirs from the key.
            s.file = sample.GetString("file");
            if (!SafeFileName(s.file)) {
                sample.Fail("file", "a sample file is a plain file name");
            }
            Json const& voices = sample.GetArray("voices", true);
            for (std::size_t i = 0; i < voices.size(); ++i) {
                s.voices.push_back(ReadVoice(JsonObject(source, sample.Pointer("voices") / i)));
            }
            if (s.voices.empty()) {
                sample.Fail("voices", "a sample needs at least one voice");
            }
            game.samples.push_back(std::move(s));
        }
    }
    if (root.Has("music")) {
        JsonObject const music = root.GetObject("music");
        for (auto const& [name, value] : music.Value().items()) {
            JsonObject const track(source, music.Pointer(name));
            track.AllowOnly({"id", "tempo", "tracks", "properties"});
            MusicSource m;
            // The id was already entered in the name table above. The rest is read here, when
            // track properties can use that whole table.
            m.id = track.GetId("id");
            m.file = name + ".ogg";
            if (!SafeFileName(m.file)) {
                music.Fail(name, "a music name must be a plain file name");
            }
            m.tempo = track.GetNumber("tempo", m.tempo);
            if (m.tempo < 30 || m.tempo > 400) {
                track.Fail("tempo", "\"tempo\" must lie between 30 and 400 beats a minute");
            }
            m.properties = ResolveProperties(track, "properties", ids);
            // The line and file are copied into the track because `source` ends with this
            // function, so the place could not be looked up afterwards.
            m.line = source.LineOf(track.Pointer());
            m.sourceFile = source.GetFile();
            Json const& parts = track.GetArray("tracks", true);
            for (std::size_t i = 0; i < parts.size(); ++i) {
                JsonObject const part(source, track.Pointer("tracks") / i);
                part.AllowOnly({"wave", "notes"});
                m.tracks.emplace_back(part.GetString("wave", "square"), part.GetString("notes"));
                // FindBadNote hands back the text it could not accept, and an empty result means
                // the notes passed. Checking here lets the fault name the very part of the track
                // that holds the note.
                if (std::string const bad = FindBadNote(m.tracks.back().second); !bad.empty()) {
                    part.Fail("notes", "\"" + bad + "\" is not a note such as C4, F#3 or Bb5, a rest \"-\" or a hold \".\"");
                }
            }
            game.music.push_back(std::move(m));
        }
    }
    if (root.Has("movies")) {
        JsonObject const movies = root.GetObject("movies");
        for (auto const& [name, value] : movies.Value().items()) {
            game.movies.push_back(ReadMovie(JsonObject(source, movies.Pointer(name)), name));
        }
    }
    return game;
}

} // namespace Builder
