-- The robot database: the tables the libraries read and write. Loaded into a fresh database
-- by the tests' fixture and into the local cluster by scripts/run.sh; every statement may
-- run again on a database that already has the tables. Times are local date-times, read and
-- written in the session's time zone.

-- Robots; each computer finds its row by its host name ("uname -n").
create table if not exists robot (
    primarykey uuid primary key,
    robotid text not null unique,
    owner uuid,
    name text,
    createtime timestamp,
    activity boolean not null default false
);

-- Default records by number: 1 robot, 2 no interaction, 3 case, 4 category, 5 anchor,
-- 10 interaction, 11 visitor, 12 owner. pid is an unsigned 32-bit record number.
create table if not exists defaults (
    id integer not null,
    pid bigint,
    pk uuid
);

-- Visitors known to a robot by face id; type 2 general base, 3 temporary base.
create table if not exists visitors (
    primarykey uuid primary key,
    type integer,
    id bigint,
    robot uuid
);

-- What a robot says; typereplica 5 are interview questions.
create table if not exists replica (
    primarykey uuid primary key,
    typereplica integer,
    relevance boolean not null default true,
    robot uuid,
    category uuid,
    anchor uuid,
    text text,
    link text,
    action text,
    emotion integer
);

-- Answers of visitors to interview questions.
create table if not exists questionary (
    primarykey uuid primary key,
    visitor uuid,
    question uuid,
    text text,
    createtime timestamp,
    extradata bytea
);

-- Commands that copy rows to the central server; stored here, executed elsewhere.
create table if not exists dbreplication (
    commandsql text,
    replication boolean not null default false,
    creator uuid,
    createtime timestamp
);
