// Association fields ("relations": true) judged by the real GORM against
// the test server: on a schema with belongs to, has one, has many, many to
// many (also of a table with itself), a composite key, a self-reference, two
// keys into one table and a key into another schema, the package compiles and passes go vet and
// gofmt, GORM's schema parser resolves each association to the columns the database declares,
// Preload and Joins return the rows a hand-written SQL join returns (NULL foreign keys included),
// and reading, deleting, creating and saving every row leaves the stored rows as they were. The
// files are the same with --jobs, and check mode sees a changed foreign key
// in the files at both of its ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/gorm_module.hpp"
#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

using ::testing::HasSubstr;

// Both schema names go through testDb, and every helper below calls these functions instead of
// keeping a copy, so the fixture, the dumps, the SQL joins and the configuration all address the
// same schema.
std::string schemaName() { return testDb("rel_fx"); }
std::string otherSchemaName() { return testDb("rel_fx_other"); }

// Each table stands for one association kind the test checks. The UNIQUE profiles.user_id gives
// has one, orders holds two keys into users, categories points at itself, post_tags and
// friendships are join tables with composite primary keys, and stock holds a composite key into
// warehouses. The rows leave gaps on purpose: order 2 has no user, categories 1 and 5 have no
// parent, user 2 has no profile, post 3 has no tag, and stock 3 (both NULL) and stock 4 ('AAA',
// NULL) match no warehouse, because an equality with NULL is never true in the SQL joins.
std::string fixture() {
  return "CREATE TABLE users (id bigint NOT NULL AUTO_INCREMENT PRIMARY KEY,"
         " name varchar(40) NOT NULL);\n"
         "CREATE TABLE profiles (id bigint NOT NULL AUTO_INCREMENT PRIMARY KEY,"
         " user_id bigint NOT NULL UNIQUE, bio varchar(80) NULL,"
         " CONSTRAINT fk_profiles_user FOREIGN KEY (user_id) REFERENCES users (id));\n"
         "CREATE TABLE orders (id bigint NOT NULL AUTO_INCREMENT PRIMARY KEY,"
         " user_id bigint NULL, created_by_id bigint NOT NULL, region_id int NULL,"
         " total int NOT NULL DEFAULT 0,"
         " CONSTRAINT fk_orders_user FOREIGN KEY (user_id) REFERENCES users (id)"
         " ON DELETE SET NULL,"
         " CONSTRAINT fk_orders_created_by FOREIGN KEY (created_by_id) REFERENCES users (id));\n"
         "CREATE TABLE categories (id int NOT NULL PRIMARY KEY, parent_id int NULL,"
         " name varchar(40) NOT NULL,"
         " CONSTRAINT fk_categories_parent FOREIGN KEY (parent_id) REFERENCES categories (id));\n"
         "CREATE TABLE posts (id int NOT NULL PRIMARY KEY, title varchar(40) NOT NULL);\n"
         "CREATE TABLE tags (id int NOT NULL PRIMARY KEY, label varchar(40) NOT NULL);\n"
         "CREATE TABLE post_tags (post_id int NOT NULL, tag_id int NOT NULL,"
         " PRIMARY KEY (post_id, tag_id),"
         " CONSTRAINT fk_post_tags_post FOREIGN KEY (post_id) REFERENCES posts (id),"
         " CONSTRAINT fk_post_tags_tag FOREIGN KEY (tag_id) REFERENCES tags (id));\n"
         "CREATE TABLE friendships (user_id bigint NOT NULL, friend_id bigint NOT NULL,"
         " PRIMARY KEY (user_id, friend_id),"
         " CONSTRAINT fk_fr_friend FOREIGN KEY (friend_id) REFERENCES users (id),"
         " CONSTRAINT fk_fr_user FOREIGN KEY (user_id) REFERENCES users (id));\n"
         "CREATE TABLE warehouses (code char(3) NOT NULL, site int NOT NULL,"
         " city varchar(40) NOT NULL, PRIMARY KEY (code, site));\n"
         "CREATE TABLE stock (id int NOT NULL PRIMARY KEY, wh_code char(3) NULL,"
         " wh_site int NULL, qty int NOT NULL,"
         " CONSTRAINT fk_stock_warehouse FOREIGN KEY (wh_code, wh_site)"
         " REFERENCES warehouses (code, site));\n"
         "INSERT INTO users VALUES (1, 'ann'), (2, 'bob'), (3, 'cy');\n"
         "INSERT INTO profiles VALUES (1, 1, 'a'), (2, 3, NULL);\n"
         "INSERT INTO orders VALUES (1, 1, 2, NULL, 5), (2, NULL, 1, 1, 6), (3, 1, 1, NULL, 7),"
         " (4, 2, 3, 1, 8);\n"
         "INSERT INTO categories VALUES (1, NULL, 'root'), (2, 1, 'a'), (3, 1, 'b'), (4, 2, 'c'),"
         " (5, NULL, 'lone');\n"
         "INSERT INTO posts VALUES (1, 'p1'), (2, 'p2'), (3, 'p3');\n"
         "INSERT INTO tags VALUES (1, 't1'), (2, 't2');\n"
         "INSERT INTO post_tags VALUES (1, 1), (1, 2), (2, 2);\n"
         "INSERT INTO friendships VALUES (1, 2), (1, 3), (3, 1);\n"
         "INSERT INTO warehouses VALUES ('AAA', 1, 'x'), ('AAA', 2, 'y'), ('BBB', 1, 'z');\n"
         "INSERT INTO stock VALUES (1, 'AAA', 1, 10), (2, 'AAA', 2, 20), (3, NULL, NULL, 30),"
         " (4, 'AAA', NULL, 40), (5, 'BBB', 1, 50);\n";
}

// Alphabetical, and the only table list in this file: dumpAll, the expected generator output and
// the per-file comparisons all walk it. A function-local static, built once.
const std::vector<std::string>& tables() {
  static const std::vector<std::string> kTables = {
      "categories", "friendships", "orders", "post_tags", "posts",
      "profiles",   "stock",       "tags",   "users",     "warehouses"};
  return kTables;
}

// One association, and the SQL join that lists its pairs as
// "<owner's key>><associated row's key>" (composite keys comma-separated).
struct AssociationCase {
  // Key into the Go program's models map, and the first part of each output line's name.
  std::string model;
  // The association's Go field name, also the key into GORM's Relationships.Relations in the
  // program.
  std::string field;
  bool joins;  // whether GORM's Joins takes it (belongs to and has one)
  // One row per pair, already formatted by CONCAT the way the program's key and pairs format them,
  // so the two strings can be compared directly.
  std::string sql;
};

// Each case becomes one row of the Go program's case list, in this order. For example,
// Users.OrdersByUser joins orders 1 and 3 to user 1 and order 4 to user 2, while order 2 with its
// NULL user_id drops out, so sqlPairs gives "1>1 1>3 2>4". Friendships.User is parsed and
// described but has no case here, so only its R line is checked.
const std::vector<AssociationCase>& cases() {
  static const std::vector<AssociationCase> kCases = {
      {"Users", "OrdersByUser", false,
       "SELECT CONCAT(u.id, '>', o.id) FROM users u JOIN orders o ON o.user_id = u.id"},
      {"Users", "OrdersByCreatedBy", false,
       "SELECT CONCAT(u.id, '>', o.id) FROM users u JOIN orders o ON o.created_by_id = u.id"},
      {"Users", "Profiles", true,
       "SELECT CONCAT(u.id, '>', p.id) FROM users u JOIN profiles p ON p.user_id = u.id"},
      {"Users", "FriendshipsByUser", false,
       "SELECT CONCAT(u.id, '>', f.friend_id) FROM users u JOIN friendships f ON f.user_id = u.id"},
      {"Users", "FriendshipsByFriend", false,
       "SELECT CONCAT(u.id, '>', f.user_id) FROM users u JOIN friendships f ON f.friend_id = u.id"},
      {"Friendships", "Friend", true,
       "SELECT CONCAT(f.user_id, ',', f.friend_id, '>', u.id) FROM friendships f"
       " JOIN users u ON u.id = f.friend_id"},
      {"Orders", "User", true,
       "SELECT CONCAT(o.id, '>', u.id) FROM orders o JOIN users u ON u.id = o.user_id"},
      {"Orders", "CreatedBy", true,
       "SELECT CONCAT(o.id, '>', u.id) FROM orders o JOIN users u ON u.id = o.created_by_id"},
      {"Profiles", "User", true,
       "SELECT CONCAT(p.id, '>', u.id) FROM profiles p JOIN users u ON u.id = p.user_id"},
      {"Categories", "Parent", true,
       "SELECT CONCAT(c.id, '>', p.id) FROM categories c JOIN categories p ON p.id = c.parent_id"},
      {"Categories", "Children", false,
       "SELECT CONCAT(p.id, '>', c.id) FROM categories p JOIN categories c ON c.parent_id = p.id"},
      {"Posts", "Tags", false,
       "SELECT CONCAT(p.id, '>', t.id) FROM posts p JOIN post_tags pt ON pt.post_id = p.id"
       " JOIN tags t ON t.id = pt.tag_id"},
      {"Tags", "Posts", false,
       "SELECT CONCAT(t.id, '>', p.id) FROM tags t JOIN post_tags pt ON pt.tag_id = t.id"
       " JOIN posts p ON p.id = pt.post_id"},
      {"PostTags", "Post", true,
       "SELECT CONCAT(pt.post_id, ',', pt.tag_id, '>', p.id) FROM post_tags pt"
       " JOIN posts p ON p.id = pt.post_id"},
      {"PostTags", "Tag", true,
       "SELECT CONCAT(pt.post_id, ',', pt.tag_id, '>', t.id) FROM post_tags pt"
       " JOIN tags t ON t.id = pt.tag_id"},
      {"Stock", "Warehouses", true,
       "SELECT CONCAT(s.id, '>', w.code, ',', w.site) FROM stock s"
       " JOIN warehouses w ON w.code = s.wh_code AND w.site = s.wh_site"},
      {"Warehouses", "Stock", false,
       "SELECT CONCAT(w.code, ',', w.site, '>', s.id) FROM warehouses w"
       " JOIN stock s ON s.wh_code = w.code AND s.wh_site = w.site"},
  };
  // Returning a reference to the static keeps the list built once for every test that loops over
  // it.
  return kCases;
}

// What GORM's parser makes of each association: kind, then each reference
// as "<foreign key table>(<columns>)><referenced table>(<columns>)".
const char* kExpectedRelations =
    "Categories.Children has_many categories(parent_id)>categories(id)\n"
    "Categories.Parent belongs_to categories(parent_id)>categories(id)\n"
    "Friendships.Friend belongs_to friendships(friend_id)>users(id)\n"
    "Friendships.User belongs_to friendships(user_id)>users(id)\n"
    "Orders.CreatedBy belongs_to orders(created_by_id)>users(id)\n"
    "Orders.User belongs_to orders(user_id)>users(id)\n"
    "PostTags.Post belongs_to post_tags(post_id)>posts(id)\n"
    "PostTags.Tag belongs_to post_tags(tag_id)>tags(id)\n"
    "Posts.Tags many_to_many post_tags(post_id)>posts(id) post_tags(tag_id)>tags(id)\n"
    "Profiles.User belongs_to profiles(user_id)>users(id)\n"
    "Stock.Warehouses belongs_to stock(wh_code,wh_site)>warehouses(code,site)\n"
    "Tags.Posts many_to_many post_tags(tag_id)>tags(id) post_tags(post_id)>posts(id)\n"
    "Users.FriendshipsByFriend many_to_many friendships(friend_id,user_id)>users(id,id)\n"
    "Users.FriendshipsByUser many_to_many friendships(user_id,friend_id)>users(id,id)\n"
    "Users.OrdersByCreatedBy has_many orders(created_by_id)>users(id)\n"
    "Users.OrdersByUser has_many orders(user_id)>users(id)\n"
    "Users.Profiles has_one profiles(user_id)>users(id)\n"
    "Warehouses.Stock has_many stock(wh_code,wh_site)>warehouses(code,site)\n";

// Go source up to the opening brace of the case list; program() splices the case rows in and
// kProgramTail closes it. main walks the model names and each model's relation fields in sorted
// order and prints one "R" line per relation, skipping fields that start with "_". describe groups
// references by (foreign key table, referenced table), so a many-to-many gives two groups and a
// composite key gives one group with comma-joined columns. key joins a row's primary field values
// with commas, which is the same form the SQL cases build with CONCAT.
constexpr char kProgramHead[] = R"go(package main

import (
	"context"
	"fmt"
	"reflect"
	"sort"
	"strings"
	"sync"

	"example/app/core"
	"example/app/core/svc"
	"example/app/model"
	"gorm.io/gorm/schema"
)

var cache = &sync.Map{}

func parse(m interface{}) *schema.Schema {
	s, err := schema.Parse(m, cache, schema.NamingStrategy{})
	check("parse", err)
	return s
}

// The relation's references as "<fk table>(<cols>)><pk table>(<cols>)",
// one group per referenced table.
func describe(r *schema.Relationship) string {
	type group struct{ fkTable, pkTable string; fk, pk []string }
	var groups []*group
	for _, ref := range r.References {
		fkTable, pkTable := ref.ForeignKey.Schema.Table, ref.PrimaryKey.Schema.Table
		var g *group
		for _, x := range groups {
			if x.pkTable == pkTable && x.fkTable == fkTable {
				g = x
			}
		}
		if g == nil {
			g = &group{fkTable: fkTable, pkTable: pkTable}
			groups = append(groups, g)
		}
		g.fk = append(g.fk, ref.ForeignKey.DBName)
		g.pk = append(g.pk, ref.PrimaryKey.DBName)
	}
	var parts []string
	for _, g := range groups {
		parts = append(parts, g.fkTable+"("+strings.Join(g.fk, ",")+")>"+g.pkTable+"("+strings.Join(g.pk, ",")+")")
	}
	return strings.Join(parts, " ")
}

func kind(t schema.RelationshipType) string {
	return map[schema.RelationshipType]string{schema.BelongsTo: "belongs_to", schema.HasOne: "has_one",
		schema.HasMany: "has_many", schema.Many2Many: "many_to_many"}[t]
}

func key(s *schema.Schema, v reflect.Value) string {
	var parts []string
	for _, f := range s.PrimaryFields {
		x, _ := f.ValueOf(context.Background(), v)
		parts = append(parts, fmt.Sprint(reflect.Indirect(reflect.ValueOf(x)).Interface()))
	}
	return strings.Join(parts, ",")
}

// The pairs an association holds after Preload (or Joins), sorted.
func pairs(m interface{}, name string, joins bool) string {
	s := parse(m)
	rel := s.Relationships.Relations[name]
	rows := reflect.New(reflect.SliceOf(reflect.TypeOf(m).Elem()))
	q := svc.NewDb(core.AppDb).Model(m)
	if joins {
		q = q.Joins(name)
	} else {
		q = q.Preload(name)
	}
	check(name, q.Find(rows.Interface()).Error)
	var out []string
	for i := 0; i < rows.Elem().Len(); i++ {
		row := rows.Elem().Index(i)
		f := row.FieldByName(name)
		switch f.Kind() {
		case reflect.Ptr:
			if !f.IsNil() {
				out = append(out, key(s, row)+">"+key(rel.FieldSchema, f.Elem()))
			}
		case reflect.Slice:
			for k := 0; k < f.Len(); k++ {
				out = append(out, key(s, row)+">"+key(rel.FieldSchema, f.Index(k)))
			}
		}
	}
	sort.Strings(out)
	return strings.Join(out, " ")
}

// Reads every row, deletes and creates it back, and saves it unchanged.
func roundTrip(m interface{}) {
	db := svc.NewDb(core.AppDb)
	rows := reflect.New(reflect.SliceOf(reflect.TypeOf(m).Elem()))
	check("find", db.Model(m).Find(rows.Interface()).Error)
	for i := 0; i < rows.Elem().Len(); i++ {
		row := rows.Elem().Index(i).Addr().Interface()
		check("delete", db.Delete(row).Error)
		check("create", db.Create(row).Error)
		check("save", db.Save(row).Error)
	}
}

func main() {
	models := map[string]interface{}{
		"Users": &model.Users{}, "Orders": &model.Orders{}, "Profiles": &model.Profiles{},
		"Categories": &model.Categories{}, "Posts": &model.Posts{}, "Tags": &model.Tags{},
		"PostTags": &model.PostTags{}, "Warehouses": &model.Warehouses{}, "Stock": &model.Stock{},
		"Friendships": &model.Friendships{},
	}
	var names []string
	for name := range models {
		names = append(names, name)
	}
	sort.Strings(names)
	for _, name := range names {
		s := parse(models[name])
		var fields []string
		for field := range s.Relationships.Relations {
			fields = append(fields, field)
		}
		sort.Strings(fields)
		for _, field := range fields {
			r := s.Relationships.Relations[field]
			if strings.HasPrefix(field, "_") {
				continue
			}
			fmt.Printf("R %s.%s %s %s\n", name, field, kind(r.Type), describe(r))
		}
	}
	for _, c := range [][3]string{
)go";

// For each case the program prints a "P" line from Preload and, when the third element is "joins",
// a "J" line from Joins. It then round-trips every model in sorted name order. "ok" comes last, so
// seeing it means every step before it returned.
constexpr char kProgramTail[] = R"go(	} {
		fmt.Printf("P %s.%s %s\n", c[0], c[1], pairs(models[c[0]], c[1], false))
		if c[2] == "joins" {
			fmt.Printf("J %s.%s %s\n", c[0], c[1], pairs(models[c[0]], c[1], true))
		}
	}
	for _, name := range names {
		roundTrip(models[name])
	}
	fmt.Println("ok")
}
)go";

// Each case becomes a Go array literal row; for example {"Orders", "User", true} turns into a
// tab-indented {"Orders", "User", "joins"}, and a case without Joins gets an empty third string.
std::string program() {
  std::string cases_text;
  for (const AssociationCase& c : cases()) {
    cases_text +=
        "\t\t{\"" + c.model + "\", \"" + c.field + "\", \"" + (c.joins ? "joins" : "") + "\"},\n";
  }
  // The const char arrays decay to pointers and join through the std::string in the middle, giving
  // one complete Go main package.
  return kProgramHead + cases_text + kProgramTail;
}

// The output lines starting with `prefix`, without it.
std::string linesWith(const std::string& out, const std::string& prefix) {
  // The prefix the test passes ends with a space after the field name, so "P Users.Orders " cannot
  // pick up "Users.OrdersByUser". Each kept line keeps its own "\n"; one match gives the pairs
  // plus "\n", and no match gives "".
  std::istringstream in(out);
  std::string line, kept;
  while (std::getline(in, line)) {
    if (line.starts_with(prefix)) kept += line.substr(prefix.size()) + "\n";
  }
  return kept;
}

// The pairs an SQL join lists, sorted and joined as the program joins them.
std::string sqlPairs(const std::string& sql) {
  // The USE statement is sent with each query because every runSql call is given a full script of
  // its own.
  std::istringstream in(runSql("USE " + sqlName(schemaName()) + ";\n" + sql + ";"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Blank lines are dropped so that they cannot become stray separators in the joined string.
    if (!line.empty()) lines.push_back(line);
  }
  // std::string's default order and Go's sort.Strings both compare byte by byte, which gives the
  // same order for these ASCII pairs, so equal sets produce equal strings.
  std::ranges::sort(lines);
  std::string joined;
  // Joined with single spaces, the same way strings.Join(out, " ") joins them in pairs.
  for (const std::string& line : lines) joined += (joined.empty() ? "" : " ") + line;
  return joined;
}

std::string dumpAll() {
  // Each table is ordered by its first two columns (every fixture table has at least two), so the
  // same stored rows always produce the same dump, whatever order the round trip re-created them
  // in.
  std::string sql = "USE " + sqlName(schemaName()) + ";\n";
  for (const std::string& table : tables()) sql += "SELECT * FROM " + table + " ORDER BY 1, 2;\n";
  return runSql(sql);
}

// The fixture, and its key into another schema. That schema is made after
// the fixture's, so that the fixture's is dropped first at the end.
void createFixture() {
  createDatabase(schemaName(), fixture());
  createDatabase(otherSchemaName(),
                 "CREATE TABLE regions (id int NOT NULL PRIMARY KEY);\n"
                 "INSERT INTO regions VALUES (1);\n");
  // The ALTER must run only after both createDatabase calls, since the key references a table in
  // the second schema.
  runSql("USE " + sqlName(schemaName()) +
         ";\nALTER TABLE orders ADD CONSTRAINT fk_orders_region FOREIGN KEY (region_id) "
         "REFERENCES " +
         sqlName(otherSchemaName()) + ".regions (id);\n");
}

std::string relationsConfig(const Sandbox& s) {
  // singleEntryConfig gives a JSON object; substr(1) drops its opening brace so that style and
  // relations become its first members.
  return R"({"style": "idiomatic", "relations": true, )" +
         singleEntryConfig(s.tcpLink(schemaName()), schemaName()).substr(1);
}

TEST(RelationsTest, AssociationsResolveLoadWhatSqlJoinsLoadAndKeepRowsAsTheyWere) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  createFixture();
  // Taken before the generator or the Go program runs, as the reference for the final comparison
  // after every row was deleted, created and saved.
  const std::string before = dumpAll();

  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", relationsConfig(*s));
  const RunResult run = runTabulon(dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // One generated line per table, so no table failed.
  EXPECT_EQ(run.out, generatedLines(schemaName(), tables()));

  // The key into the other schema gives no field, only a line.
  const std::string orders = readFile(dir.path() + "/out/model/orders.go");
  EXPECT_THAT(orders, HasSubstr("// Foreign key fk_orders_region (region_id) references " +
                                otherSchemaName() +
                                ".regions (id): no field, it lies in another schema.\n"));

  // Foreign key checks are off in the program's sessions, so that a row
  // can be deleted and created back while others point at it.
  const GormModule module(dir.path() + "/app", dir.path(),
                          gormDsn(*s, schemaName()) + "&foreign_key_checks=0");
  // Every generated model file goes into the module's model package, and the program is added
  // beside it.
  for (const std::string& table : tables()) {
    module.addFile("model", table + ".go", readFile(dir.path() + "/out/model/" + table + ".go"));
  }
  module.addProgram("relations", program());
  // gofmt -l prints only the names of files it would reformat, so empty output means every model
  // file is already formatted.
  const RunResult gofmt = runProgram({"/usr/bin/gofmt", "-l", "model"}, module.root());
  EXPECT_EQ(gofmt.out, "") << "gofmt would change these files";
  const RunResult vet = module.go("vet ./...");
  // Asserted, because a package that fails vet is not worth running.
  ASSERT_EQ(vet.status, 0) << vet.out << vet.err;

  const RunResult result = module.go("run ./relations");
  // Asserted before the line checks, so a program that stopped early reports its output and errors
  // once instead of a failure for every case.
  ASSERT_THAT(result.out, HasSubstr("ok\n")) << result.out << result.err;
  // Compared as one block, so a missing, extra or wrongly described relation fails, and the order
  // follows the program's sorting of names and fields.
  EXPECT_EQ(linesWith(result.out, "R "), kExpectedRelations);
  for (const AssociationCase& c : cases()) {
    const std::string want = sqlPairs(c.sql);
    // A case whose join returns nothing would let an empty Preload pass, so every case must have
    // at least one pair.
    EXPECT_NE(want, "") << c.model << "." << c.field;
    const std::string name = c.model + "." + c.field + " ";
    EXPECT_EQ(linesWith(result.out, "P " + name), want + "\n") << "Preload " << name;
    if (c.joins) {
      EXPECT_EQ(linesWith(result.out, "J " + name), want + "\n") << "Joins " << name;
    }
  }
  // Nil and empty associations wrote nothing anywhere.
  EXPECT_EQ(dumpAll(), before);
}

TEST(RelationsTest, JobsWriteTheSameFilesAndCheckSeesAChangedKeyAtBothEnds) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  createFixture();
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", relationsConfig(*s));
  // The first run is the baseline that the --jobs run must reproduce byte for byte.
  ASSERT_EQ(runTabulon(dir.path()).status, 0);
  const std::string model = dir.path() + "/out/model/";
  std::vector<std::string> files;
  for (const std::string& table : tables()) files.push_back(readFile(model + table + ".go"));

  // Rerun in the same directory with three jobs, so each file is written again and must come out
  // identical.
  const RunResult jobs = runProgram({tabulonBinary(), "--jobs", "3"}, dir.path());
  ASSERT_EQ(jobs.status, 0) << jobs.err;
  for (std::size_t i = 0; i < tables().size(); ++i) {
    EXPECT_EQ(readFile(model + tables()[i] + ".go"), files[i]) << tables()[i];
  }
  RunResult checked = runProgram({tabulonBinary(), "--check"}, dir.path());
  // Status 0 with an unchanged schema: the files just written are current.
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;

  // Dropping fk_orders_user removes Orders.User on one end and Users.OrdersByUser on the other, so
  // orders.go and users.go both change and the other 8 of the 10 files stay current.
  runSql("USE " + sqlName(schemaName()) +
         ";\nALTER TABLE orders DROP FOREIGN KEY fk_orders_user;\n");
  checked = runProgram({tabulonBinary(), "--check"}, dir.path());
  // Status 1 reports changed files in check mode.
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out,
            "changed out/model/orders.go\nchanged out/model/users.go\n"
            "check: 8 current, 2 changed, 0 missing, 0 stale, 0 failed\n");
}

}  // namespace
}  // namespace tabulon::testing

namespace tabulon::testing {
namespace {

// Singular struct names, a renamed struct and an excluded table: every
// association names the struct its table really gets, the excluded table
// gets none and is named in a note, and GORM parses every model.
TEST(RelationsTest, RenamedSingularAndExcludedStructsAreNamedAsTheirTablesGetThem) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  createFixture();
  TempDir dir;
  // Singular struct names, users renamed to Member and warehouses left out, all against the same
  // fixture.
  writeFile(dir.path() + "/tabulon.json",
            R"({"style": "idiomatic", "relations": true, "struct_names": "singular",
                "rename": {"users": "Member"}, "exclude": ["warehouses"], )" +
                singleEntryConfig(s->tcpLink(schemaName()), schemaName()).substr(1));
  const RunResult run = runTabulon(dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const std::string model = dir.path() + "/out/model/";
  const std::string orders = readFile(model + "orders.go");
  // The belongs-to field takes the renamed type; the padding comes from the aligned struct, so the
  // text also pins the field column width.
  EXPECT_THAT(orders, HasSubstr("\tUser        *Member `gorm:\"foreignKey:UserID;"));
  const std::string users = readFile(model + "users.go");
  // Has many keeps its plural field name but takes the singular element type Order.
  EXPECT_THAT(users, HasSubstr("\tOrdersByUser        []Order "));
  // Has one becomes a singular field of pointer type, where the plural style gave Profiles.
  EXPECT_THAT(users, HasSubstr("\tProfile             *Profile "));
  const std::string stock = readFile(model + "stock.go");
  // The composite key of stock points at the excluded table, so it gives a note instead of a
  // field.
  EXPECT_THAT(stock, HasSubstr("// Foreign key fk_stock_warehouse (wh_code, wh_site) references " +
                               schemaName() +
                               ".warehouses (code, site): no field, warehouses has no model "
                               "here.\n"));
  EXPECT_FALSE(pathExists(model + "warehouses.go"));

  // No DSN here: the models are only compiled and parsed, never queried.
  const GormModule module(dir.path() + "/app", dir.path());
  std::vector<GoModel> models;
  for (const std::string& table : tables()) {
    // Skipped because no warehouses.go was written, and its struct must not be asked for.
    if (table == "warehouses") continue;
    const std::string file = readFile(model + table + ".go");
    module.addFile("model", table + ".go", file);
    models.push_back({"model", modelStructName(file)});
  }
  const RunResult vet = module.go("vet ./...");
  ASSERT_EQ(vet.status, 0) << vet.out << vet.err;
  const auto reports = module.inspect(models, false);
  // One report per model, matched by index with models, which follows tables() with warehouses
  // left out.
  ASSERT_EQ(reports.size(), models.size());
  for (std::size_t i = 0; i < models.size(); ++i) {
    // An empty parse_error means GORM's schema parser accepted that model with all its
    // associations.
    EXPECT_EQ(reports[i].parse_error, "") << models[i].struct_name;
  }
}

}  // namespace
}  // namespace tabulon::testing
