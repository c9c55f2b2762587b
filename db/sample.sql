-- A few sample rows for the local cluster of scripts/run.sh: this computer's robot (its host
-- name comes in as the psql variable robotid), its defaults, a visitor and an interview
-- question. Running it again adds nothing.

insert into robot (primarykey, robotid, owner, name, createtime, activity)
values ('6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a01', :'robotid', '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a02',
        'Velka-1', '2024-03-01 09:30:00', true)
on conflict do nothing;

insert into defaults (id, pid, pk)
select v.id, v.pid, v.pk::uuid
from (values
        (1, 0, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a01'),
        (2, 0, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a10'),
        (3, 1, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a11'),
        (4, 1, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a12'),
        (5, 1, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a13'),
        (10, 0, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a14'),
        (11, 0, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a03'),
        (12, 0, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a02')) as v (id, pid, pk)
where not exists (select 1 from defaults);

insert into visitors (primarykey, type, id, robot)
values ('6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a03', 2, 0, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a01'),
       ('6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a04', 2, 1001, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a01')
on conflict do nothing;

insert into replica (primarykey, typereplica, relevance, robot, category, anchor, text, link,
                     action, emotion)
values ('6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a20', 5, true, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a01',
        '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a12', '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a13',
        'Did you find what you were looking for?', '', '', 0)
on conflict do nothing;

-- Parameters of the sample applications ("sample", "guide") and of the robot itself (app
-- "system": its "email" section holds the mail server, its password left empty here), with
-- their translations and section titles.
insert into language (langid, langcode)
values (1, 'ru_RU'), (2, 'en_US')
on conflict do nothing;

insert into robotparametertype (parametertypeid, parametertypename)
values (1, 'string'), (2, 'text'), (3, 'bool'), (4, 'int'), (5, 'double'), (6, 'time'),
       (7, 'date'), (8, 'list_string'), (9, 'box')
on conflict do nothing;

insert into robotparameter (parameterid, section, name, defaultvalue, parametertype, delta,
                            valuearray, min, max, units, parametervisible, app)
values (1, 'general', 'greeting', 'Hello! Let me show you around.', 1, null, null, null, null,
        null, true, 'sample'),
       (2, 'general', 'rounds', '3', 4, 1, null, 1, 10, null, true, 'sample'),
       (3, 'general', 'topics', 'museum, "cafe, bar", exit', 8, null, null, null, null, null,
        true, 'sample'),
       (4, 'general', 'closing', '18:30:00', 6, null, null, null, null, null, true, 'sample'),
       (5, 'receipt', 'print', 'true', 3, null, null, null, null, null, true, 'sample'),
       (6, 'receipt', 'paper', 'A6', 9, null, 'A5;A6;80 mm', null, null, null, true, 'sample'),
       (7, 'receipt', 'service', 'x', 1, null, null, null, null, null, false, 'sample'),
       (8, 'route', 'points', '1, 2, 5', 8, null, null, null, null, null, true, 'guide'),
       (9, 'route', 'speed', '0.6', 5, 0.1, null, 0.1, 1.2, 'm/s', true, 'guide'),
       (10, 'dialog', 'asrMaxFinalCount', '3', 4, 1, null, 1, 10, null, true, 'system'),
       (11, 'email', 'host', '127.0.0.1', 1, null, null, null, null, null, true, 'system'),
       (12, 'email', 'port', '25', 4, 1, null, 1, 65535, null, true, 'system'),
       (13, 'email', 'sequrity', '0', 4, 1, null, 0, 2, null, true, 'system'),
       (14, 'email', 'sender', 'robot@velkaron.invalid', 1, null, null, null, null, null, true,
        'system'),
       (15, 'email', 'login', '', 1, null, null, null, null, null, true, 'system'),
       (16, 'email', 'password', '', 1, null, null, null, null, null, true, 'system')
on conflict do nothing;
-- Rows added later without an id continue after these.
do $$ begin
    perform setval(pg_get_serial_sequence('robotparameter', 'parameterid'),
                   greatest((select max(parameterid) from robotparameter), 1));
end $$;

insert into robotparametertransl (parameterid, language, parametername)
select v.parameterid, v.language, v.parametername
from (values
        (1, 1, 'Приветствие'), (1, 2, 'Greeting'),
        (2, 1, 'Число раундов'), (2, 2, 'Rounds'),
        (3, 1, 'Темы'), (3, 2, 'Topics'),
        (4, 1, 'Закрытие'), (4, 2, 'Closing time'),
        (5, 1, 'Печатать чек'), (5, 2, 'Print a receipt'),
        (6, 1, 'Бумага'), (6, 2, 'Paper'),
        (8, 2, 'Route points'),
        (9, 2, 'Speed')) as v (parameterid, language, parametername)
where not exists (select 1 from robotparametertransl t
                  where t.parameterid = v.parameterid and t.language = v.language);

insert into robotparametersection (sectionid, sectionname, language, app)
select v.sectionid, v.sectionname, v.language, v.app
from (values
        ('general', 'Общие', 1, 'sample'), ('general', 'General', 2, 'sample'),
        ('receipt', 'Чек', 1, 'sample'), ('receipt', 'Receipt', 2, 'sample'),
        ('route', 'Route', 2, 'guide')) as v (sectionid, sectionname, language, app)
where not exists (select 1 from robotparametersection s
                  where s.sectionid = v.sectionid and s.language = v.language
                    and s.app = v.app);
